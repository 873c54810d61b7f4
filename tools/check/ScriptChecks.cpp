// Modules and what their scripts name: the module files a level switch or a
// module load reaches, whether their scripts and handlers compile, and the
// sounds, cursors and resources scripts name with literals.

#include <tinyxml2.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "anim/Cursor.h"
#include "assets/DataProvider.h"
#include "check/ContentChecker.h"
#include "media/SoundHub.h"
#include "scene/ObjectFactory.h"
#include "scene/Text.h"
#include "script/LuaScript.h"
#include "script/ScriptHost.h"

namespace {

// The script functions whose literal arguments the checker follows.
constexpr const char* kSwitchLevel = "SwitchLevel";
constexpr const char* kModLoad = "ModLoad";
constexpr const char* kSndPlay = "SndPlay";
constexpr const char* kCursorLoad = "CursorLoad";
constexpr const char* kObjCreate = "ObjCreate";
constexpr const char* kObjSet = "ObjSet";

}  // namespace

// A path named twice is queued once, with the place where it was first named, so each module
// appears in the modules list at most once.
void vk_ContentChecker::QueueModule(const std::string& path, const Place& namedAt) {
    if (modulesQueued.insert(path).second) modules.emplace_back(path, namedAt);
}

// For example, "assets/levels/intro" is read as "assets/levels/intro.xml". A missing file, invalid
// XML or a missing module element each sets walkIncomplete and stops before any objects or script
// are checked.
void vk_ContentChecker::CheckModule(const std::string& path, const Place& namedAt) {
    const std::string xmlFile = path + ".xml";
    std::string bytes;
    if (engine->Files().ReadData(xmlFile, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        findings.Error(namedAt.path, namedAt.line, "module \"" + path + "\" not found (no " + xmlFile + ")");
        walkIncomplete = true;
        return;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        findings.Error(xmlFile, document.ErrorLineNum(),
                       "not valid XML: " + vk_XmlErrorText(document) + ", so the module is not loaded");
        walkIncomplete = true;
        return;
    }
    const tinyxml2::XMLElement* module = document.FirstChildElement("module");
    if (!module) {
        const tinyxml2::XMLElement* root = document.FirstChildElement();
        findings.Error(xmlFile, root ? root->GetLineNum() : 1,
                       "no \"module\" element: the engine builds nothing of this module and runs none of its script");
        walkIncomplete = true;
        return;
    }
    const char* nameAttribute = module->Attribute("name");
    // Without a name attribute the path stands in as the name. A path such as
    // "assets/levels/intro" holds slashes, so it fails vk_IsLuaName and gets the second message.
    const std::string name = nameAttribute ? nameAttribute : path;
    if (!vk_IsLuaName(name))
        findings.Error(xmlFile, module->GetLineNum(),
                       nameAttribute ? "the module name \"" + name + "\" is no Lua name: its script cannot compile"
                                     : "the module has no \"name\": its script is named after its path, which is "
                                       "no Lua name, so it cannot compile");
    if (const tinyxml2::XMLElement* objects = module->FirstChildElement("objs"))
        if (const tinyxml2::XMLElement* root = objects->FirstChildElement()) {
            // The first element only holds the module's objects: they are
            // moved out of it when the module loads, and it is thrown away.
            const char* rootName = root->Attribute("_name") ? root->Attribute("_name") : root->Attribute("name");
            if (rootName && *rootName)
                findings.Warning(xmlFile, root->GetLineNum(),
                                 std::string("object \"") + rootName +
                                     "\" directly inside \"objs\" only holds the module's objects: they are kept "
                                     "and it is not, so no object of that name exists");
            // Passing false keeps the holder's name out of objectKinds, so an ObjSet on that name
            // is not matched to a kind.
            CheckElement(*root, xmlFile, false);
            for (auto* extra = root->NextSiblingElement(); extra; extra = extra->NextSiblingElement())
                findings.Warning(xmlFile, extra->GetLineNum(),
                                 "only the first element inside \"objs\" is built: this one is left out");
        }
    // The script is still checked when the name was reported as no Lua name.
    CheckModuleBody(path, name, module->GetLineNum());
}

void vk_ContentChecker::CheckModuleBody(const std::string& path, const std::string& name, int moduleLine) {
    const std::string luaFile = path + ".lua";
    std::string source;
    // A missing script is reported against the module element in the XML file, since no .lua file
    // exists to point at.
    if (engine->Files().ReadData(luaFile, source, vk_FileEncoding::Plain) != vk_FileStatus::Ok) {
        findings.Error(path + ".xml", moduleLine, "the module has no script " + luaFile);
        return;
    }
    // Compiled as the engine compiles it, wrapped in its module function; a
    // name that is no Lua name has been reported, the body is checked apart.
    if (auto error = lua.Compile(vk_ModuleCode(source, vk_IsLuaName(name) ? name : "module"))) {
        // Counts lines as newlines plus one, so "a\nb" has 2 and a file without a final newline
        // still counts its last line.
        const int bodyLines = 1 + static_cast<int>(std::count(source.begin(), source.end(), '\n'));
        const int line = std::clamp(error->line - (vk_moduleBodyLine - 1), 1, bodyLines);
        findings.Error(luaFile, line, "does not compile: " + error->message);
    }
    FollowScript(source, {luaFile, 1});
}

void vk_ContentChecker::CompileHandler(const std::string& text, const Place& at, const std::string& what) {
    if (auto error = lua.Compile(vk_HandlerCode(text)))
        findings.Error(at.path, at.line + std::max(error->line, 1) - 1, what + " does not compile: " + error->message);
}

void vk_ContentChecker::FollowScript(const std::string& text, const Place& start) {
    const std::vector<vk_LuaToken> tokens = vk_LuaTokens(text);
    auto placeOf = [&start](int line) { return Place{start.path, start.line + line - 1}; };
    for (const vk_LuaToken& token : tokens)
        if (token.kind == vk_LuaToken::Kind::String && token.text.rfind("assets", 0) == 0)
            scriptPaths.push_back(vk_NormalizeSlashes(token.text));

    // What ObjCreate made in a function: (scope, name or variable) -> kind.
    std::map<std::pair<size_t, std::string>, std::string> created;
    // These res fields were already checked as their object's kind, so the sweep at the end skips
    // them rather than checking them again as bare file names.
    std::set<std::pair<int, std::string>> followed;  // resource fields checked with their object's kind
    for (const vk_LuaCall& call : vk_LuaCalls(tokens)) {
        const Place at = placeOf(call.line);
        const std::optional<std::string> first = call.Literal(0);
        // With a literal module, a literal second argument is start code and is compiled as a
        // handler.
        if (call.function == kSwitchLevel && first) {
            QueueModule(*first, at);
            if (const auto code = call.Literal(1)) CompileHandler(*code, at, "the start code of \"" + *first + "\"");
        } else if (call.function == kSwitchLevel || call.function == kModLoad) {
            if (first)
                QueueModule(*first, at);
            else
                QueueModulesIn(call, at);
        } else if (call.function == kSndPlay && first) {
            CheckSound(*first, at);
        } else if (call.function == kCursorLoad && first) {
            CheckCursor(*first, at);
        } else if (call.function == kObjCreate) {
            // The first argument is the object's name or variable, and the second a literal kind.
            // A known kind is recorded under the call's scope, so only an ObjSet in the same
            // function body matches it.
            const auto kind = call.Literal(1);
            const vk_LuaToken* object = call.Single(0);
            if (kind && !engine->Factory().Create(*kind))
                findings.Error(at.path, at.line, "ObjCreate names an unknown kind of object \"" + *kind + "\"");
            else if (kind && object)
                created[{call.scope, object->text}] = *kind;
        } else if (call.function == kObjSet && call.arguments.size() >= 2) {
            // The object's kind, when the script made it or a module file did.
            std::string kind;
            // Objects made by the script are matched first. Objects built from module files count
            // only when named by a string literal, since a variable with an object's name is not
            // that object.
            if (const vk_LuaToken* object = call.Single(0)) {
                if (auto made = created.find({call.scope, object->text}); made != created.end())
                    kind = made->second;
                else if (auto built = objectKinds.find(object->text);
                         built != objectKinds.end() && object->kind == vk_LuaToken::Kind::String)
                    kind = built->second;
            }
            // With no kind known, the call's res fields are left to the sweep at the end and
            // checked as plain file names.
            if (kind.empty()) continue;
            // The second argument is the property table. Each literal res in it is loaded as an
            // object of the known kind.
            for (const vk_LuaField& field : vk_LuaFields(call.arguments[1], "res")) {
                CheckNamedResource(field.value, kind, placeOf(field.line));
                followed.insert({field.line, field.value});
            }
            // Text keys set by script have no params here, so only whether the key exists is
            // checked.
            if (kind == vk_Text::typeName)
                for (const vk_LuaField& field : vk_LuaFields(call.arguments[1], "text"))
                    CheckStringKey(field.value, nullptr, placeOf(field.line));
        }
    }
    // This catches every res field the loop did not check with a kind, such as those in ObjCreate
    // arguments or tables never passed to ObjSet.
    for (const vk_LuaField& field : vk_LuaFields(tokens, "res"))
        if (!followed.count({field.line, field.value})) CheckNamedResource(field.value, "", placeOf(field.line));
}

// Example: ModLoad("assets/levels/" .. name) gives the prefix "assets/levels/". A game file
// "assets/levels/a.xml" with a matching "assets/levels/a.lua" queues "assets/levels/a", and
// subfolders under the prefix match too.
void vk_ContentChecker::QueueModulesIn(const vk_LuaCall& call, const Place& at) {
    // A module named as a literal folder followed by more, "assets/levels/" ..
    // name, may be any module of that folder: a description with its script.
    if (call.arguments.empty() || call.arguments[0].size() < 2) return;
    const vk_LuaToken& folderToken = call.arguments[0][0];
    const vk_LuaToken& join = call.arguments[0][1];
    if (folderToken.kind != vk_LuaToken::Kind::String || join.kind != vk_LuaToken::Kind::Symbol || join.text != "..")
        return;
    const std::string prefix = vk_NormalizeSlashes(folderToken.text);
    // An empty prefix would match every file of the game.
    if (prefix.empty()) return;
    for (const std::string& file : gameFiles) {
        const std::string module = vk_WithoutExtension(file);
        // Requiring file == module + ".xml" accepts only a .xml extension, and the matching .lua
        // must exist for the module to be queued.
        if (file.rfind(prefix, 0) == 0 && file == module + ".xml" && gameFiles.count(module + ".lua"))
            QueueModule(module, at);
    }
}

void vk_ContentChecker::CheckSound(const std::string& name, const Place& at) {
    vk_FileManager& files = engine->Files();
    const std::string file = vk_SoundHub::FileName(name);
    // The audio library opens the file itself: only a loose file plays.
    vk_FileHandle handle;
    // Opening the file succeeding is taken to mean a loose file exists. Exists finding it
    // otherwise means it is only inside the archive.
    if (files.OpenFile(file, handle) == vk_FileStatus::Ok) return;
    if (files.Exists(file) == vk_FileStatus::Ok)
        findings.Error(at.path, at.line, "sound \"" + name + "\" is only in the archive: sounds play from loose files");
    else
        findings.Error(at.path, at.line, "sound \"" + name + "\" not found (no " + file + ")");
}

void vk_ContentChecker::CheckCursor(const std::string& name, const Place& at) {
    // Clearing the trace first leaves only what the cursor load logs.
    engine->TakeTrace();
    vk_Cursor cursor;
    cursor.Load(name, 0);
    const vk_CheckEngine::Trace trace = engine->TakeTrace();
    // Only the last shape loaded is judged. With no shape, reported engine errors stand for the
    // fault, and the plain "not found" comes only when there were none.
    const vk_Object* shape = cursor.GetShapes().empty() ? nullptr : cursor.GetShapes().back().object.get();
    if (shape)
        ReportLoad(*shape, trace, at);
    else if (!ReportEngineLines(trace, at))
        findings.Error(at.path, at.line, "cursor \"" + name + "\" not found");
}

// With a kind, a throwaway object holding only res is loaded so that LoadObject reports what
// fails, and the object is dropped at once. Without a kind, only whether the name is a game file
// is checked.
void vk_ContentChecker::CheckNamedResource(const std::string& name, const std::string& kind, const Place& at) {
    if (!kind.empty()) {
        vk_DataTable properties;
        properties.SetValue("res", name);
        LoadObject(kind, "", properties, at);
    } else if (!IsGameFile(name)) {
        findings.Error(at.path, at.line, "\"" + name + "\" names no file of the game");
    }
}
