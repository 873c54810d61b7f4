// The objects of a module file: each is built by the engine's factory from its
// element, loaded and started as a level would, and then judged: the
// resources it could not load, its attributes against the properties of its
// kind, and the strings a text shows.

#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "assets/DataProvider.h"
#include "assets/DataProviderArchive.h"
#include "assets/StringStore.h"
#include "check/ContentChecker.h"
#include "render/ImageFile.h"
#include "scene/ObjectFactory.h"
#include "scene/Text.h"

namespace {

// Attributes the module loader reads itself: the kind and the name.
bool IsLoaderAttribute(const std::string& name) { return name == "__type" || name == "_name"; }

// An engine log line as a finding: its severity and its text without the
// leading word; nothing for lines that report no fault.
std::optional<std::pair<vk_Severity, std::string>> EngineFinding(const std::string& line) {
    for (const auto& [word, severity] : {std::pair{"Error", vk_Severity::Error}, {"Warning", vk_Severity::Warning}}) {
        if (line.rfind(word, 0) != 0) continue;
        const size_t text = line.find_first_not_of(":. ", std::string(word).size());
        return std::pair{severity, text == std::string::npos ? line : line.substr(text)};
    }
    return std::nullopt;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsNumber(const std::string& text, double& value) {
    const std::string trimmed = Trimmed(text);
    char* end = nullptr;
    value = std::strtod(trimmed.c_str(), &end);
    return !trimmed.empty() && end && *end == 0;
}

// Why an attribute's text is no value of `kind` as the engine reads it, or "".
// Numbers are read as the C library's atof reads them; whole numbers and
// flags as its atoi does, which stops at the first character that is no digit.
std::string KindProblem(const std::string& text, vk_DataType kind) {
    double value = 0.0;
    const bool number = IsNumber(text, value);
    const int32_t read = vk_Atoi(text);
    switch (kind) {
        case vk_DataType::Int:
            if (!number || value != read)
                return "takes a whole number, not \"" + text + "\", which reads as " + std::to_string(read);
            return {};
        case vk_DataType::Float:
            if (!number) return "takes a number, not \"" + text + "\"";
            return {};
        case vk_DataType::Bool:
            if (!number || value != read)
                return "takes 0 or 1, not \"" + text + "\", which reads as " + (read != 0 ? "1" : "0");
            return {};
        default:
            return {};
    }
}

// What a PNG's header says it holds when that is not the 8-bit RGBA the
// engine reads, "a 24-bit RGB picture"; "" for 8-bit RGBA, for a file that is
// no PNG and for a header that cannot be read. The header chunk comes first:
// its length, "IHDR", width, height, bit depth and colour type.
std::string PngKindNotRead(const std::string& bytes) {
    if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    const int depth = static_cast<uint8_t>(bytes[24]);
    const int colourType = static_cast<uint8_t>(bytes[25]);
    if (colourType == 6 && depth == 8) return {};
    struct Kind {
        int colourType;
        int channels;
        const char* name;
    };
    for (const Kind& kind : {Kind{0, 1, "greyscale"}, Kind{2, 3, "RGB"}, Kind{3, 1, "palette"},
                             Kind{4, 2, "greyscale and alpha"}, Kind{6, 4, "RGBA"}})
        if (kind.colourType == colourType) {
            const int bits = depth * kind.channels;
            return (bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit " + kind.name + " picture";
        }
    return {};
}

// Edits (a character put in, taken out, changed, or two neighbours swapped)
// that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The known property nearest to an unknown `name`, when it is near enough to
// be a slip: one edit in four characters (one for names of three or four), no
// guess for shorter names. The first of equally near ones.
std::optional<std::string> NearestProperty(const std::string& name, const std::vector<vk_PropertyInfo>& known) {
    const size_t allowed = name.size() < 3 ? 0 : std::max<size_t>(1, name.size() / 4);
    std::optional<std::string> nearest;
    size_t best = allowed + 1;
    for (const vk_PropertyInfo& property : known)
        if (const size_t distance = EditDistance(name, property.name); distance < best) {
            best = distance;
            nearest = property.name;
        }
    return nearest;
}

// Marks a parameter that was not given, so that its use shows in the result.
std::string Unset(size_t index) { return "\x1f" + std::to_string(index + 1) + "\x1f"; }

}  // namespace

void vk_ContentChecker::CheckElement(const tinyxml2::XMLElement& element, const std::string& file, bool kept) {
    const char* typeAttribute = element.Attribute("__type");
    const std::string kind = typeAttribute ? typeAttribute : element.Name();
    const char* nameAttribute = element.Attribute("_name");
    if (!nameAttribute) nameAttribute = element.Attribute("name");
    const std::string name = nameAttribute ? nameAttribute : "";
    auto lineOf = [&](const char* attribute) {
        const tinyxml2::XMLAttribute* found = element.FindAttribute(attribute);
        return Place{file, found ? found->GetLineNum() : element.GetLineNum()};
    };

    // The properties as the module loader gives them: every attribute as text.
    vk_DataTable properties;
    for (auto* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        properties.SetValue(attribute->Name(), attribute->Value());
    std::unique_ptr<vk_Object> object = LoadObject(kind, name, properties, lineOf("res"));
    if (!object) {
        findings.Error(file, element.GetLineNum(),
                       "unknown kind of object \"" + kind + "\": the engine leaves it out, with everything inside it");
        return;
    }
    if (!name.empty() && kept) objectKinds[name] = kind;
    CheckProperties(element, *object, file);
    CheckText(*object, element.Attribute("text"), lineOf("text"));
    object.reset();
    for (auto* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        CheckElement(*child, file);
}

std::unique_ptr<vk_Object> vk_ContentChecker::LoadObject(const std::string& kind, const std::string& name,
                                                         const vk_DataTable& properties, const Place& at) {
    engine->TakeTrace();
    std::unique_ptr<vk_Object> object = engine->Factory().Create(kind);
    if (!object) return nullptr;
    object->SetName(name);
    object->SetProperties(properties);
    // Some kinds load only when they start (a text its font, a video its clip).
    StartTree(object.get());
    ReportLoad(*object, engine->TakeTrace(), at);
    return object;
}

void vk_ContentChecker::ReportLoad(const vk_Object& object, const vk_CheckEngine::Trace& trace, const Place& at) {
    const std::string res = vk_NormalizeSlashes(object.GetRes());
    const bool missing = object.IsMissingResource();
    if (missing) {
        // When no file of the resource's own name was there, that is the
        // fault; what the engine said about it follows from it.
        std::vector<std::string> tried;
        bool anyThere = false;
        for (const auto& lookup : trace.lookups) {
            const std::string path = vk_NormalizeSlashes(lookup.path);
            if (path != res && vk_WithoutExtension(path) != res) continue;
            anyThere = anyThere || lookup.found;
            if (std::find(tried.begin(), tried.end(), path) == tried.end()) tried.push_back(path);
        }
        if (!anyThere) {
            std::string text = "resource \"" + res + "\" of this " + object.GetTypeName() + " not found";
            for (size_t i = 0; i < tried.size(); ++i) text += (i == 0 ? " (looked for " : ", ") + tried[i];
            findings.Error(at.path, at.line, tried.empty() ? text : text + ")");
            return;
        }
    }
    // A picture that is there but that the engine cannot read is the fault of
    // that file. What the engine said about it, and that it then did not find
    // the resource, follows from it and is not repeated.
    std::vector<std::string> explained;
    if (!trace.lines.empty())
        for (const auto& lookup : trace.lookups)
            if (const std::string* reason = lookup.found ? RefusedPicture(lookup.path) : nullptr)
                explained.insert(explained.end(),
                                 {*reason, lookup.path, "\"" + vk_WithoutExtension(lookup.path) + "\""});
    if (!ReportEngineLines(trace, at, explained) && missing && explained.empty())
        findings.Error(at.path, at.line,
                       "resource \"" + res + "\" could not be loaded by this " + object.GetTypeName());
}

const std::string* vk_ContentChecker::RefusedPicture(const std::string& path) {
    const std::string file = vk_NormalizeSlashes(path);
    const std::string lower = vk_LowerCase(file);
    const bool png = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".png") == 0;
    const bool jpeg = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jpg") == 0;
    if (!png && !jpeg) return nullptr;
    auto [judged, first] = picturesJudged.try_emplace(file);
    if (first) {
        std::string bytes;
        std::string reason;
        vk_Image image;
        if (engine->Files().ReadData(file, bytes, vk_FileEncoding::Plain) == vk_FileStatus::Ok &&
            !(png ? vk_DecodePng : vk_DecodeJpeg)(bytes, file, image, vk_maxImageSide, &reason)) {
            const std::string kind = png ? PngKindNotRead(bytes) : "";
            if (!kind.empty())
                findings.Error(file, 0,
                               kind + ": the engine reads only 32-bit PNG pictures (RGBA, 8 bits a channel), so it "
                                      "is not shown; save it with an alpha channel");
            else
                findings.Error(file, 0, "the engine cannot read this picture (" + reason + "), so it is not shown");
            judged->second = reason;
        }
    }
    return judged->second.empty() ? nullptr : &judged->second;
}

bool vk_ContentChecker::ReportEngineLines(const vk_CheckEngine::Trace& trace, const Place& at,
                                          const std::vector<std::string>& explained) {
    bool anyError = false;
    for (const std::string& line : trace.lines) {
        const auto finding = EngineFinding(line);
        if (!finding) continue;
        if (std::any_of(explained.begin(), explained.end(),
                        [&line](const std::string& part) { return line.find(part) != std::string::npos; }))
            continue;
        anyError = anyError || finding->first == vk_Severity::Error;
        if (engineLinesReported.insert(line).second) findings.Add({at.path, at.line, finding->first, finding->second});
    }
    return anyError;
}

void vk_ContentChecker::CheckProperties(const tinyxml2::XMLElement& element, const vk_Object& object,
                                        const std::string& file) {
    std::vector<vk_PropertyInfo> known;
    object.DescribeProperties(known);
    for (auto* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string name = attribute->Name();
        const std::string value = attribute->Value();
        if (IsLoaderAttribute(name)) continue;
        const Place at{file, attribute->GetLineNum()};
        const auto property = std::find_if(known.begin(), known.end(),
                                           [&name](const vk_PropertyInfo& info) { return info.name == name; });
        if (property == known.end()) {
            // Without its resource, a kind may not know the properties the resource gives it.
            if (!object.IsMissingResource()) {
                const std::optional<std::string> nearest = NearestProperty(name, known);
                findings.Error(at.path, at.line,
                               "\"" + object.GetTypeName() + "\" objects have no property \"" + name + "\"" +
                                   (nearest ? ": did you mean \"" + *nearest + "\"?" : ""));
            }
            continue;
        }
        if (!property->active)
            findings.Warning(at.path, at.line,
                             "property \"" + name +
                                 "\" has no effect here: it counts only together with another "
                                 "property of the object, which is not set");
        if (const std::string problem = KindProblem(value, property->kind); !problem.empty())
            findings.Error(at.path, at.line, "property \"" + name + "\" " + problem);
        if (property->kind == vk_DataType::ScriptFunction) {
            CompileHandler(value, at, "the handler \"" + name + "\"");
            FollowScript(value, at);
        }
    }
}

void vk_ContentChecker::CheckText(const vk_Object& object, const char* writtenKey, const Place& at) {
    if (!dynamic_cast<const vk_Text*>(&object)) return;
    vk_DataTable properties;
    object.GetProperties(properties, false);
    std::string key;
    bool raw = false;
    // The key as written: a label that fits itself keeps the looked-up text in its place.
    if (writtenKey)
        key = writtenKey;
    else
        properties.GetValue("text", key);
    properties.GetValue("disprawtext", raw);
    if (raw || key.empty()) return;
    std::vector<std::string> params(5);
    for (size_t i = 0; i < params.size(); ++i) properties.GetValue("param" + std::to_string(i), params[i]);
    CheckStringKey(key, &params, at);
}

void vk_ContentChecker::CheckStringKey(const std::string& key, const std::vector<std::string>* params,
                                       const Place& at) {
    const vk_StringStore& strings = engine->Strings();
    const auto found = strings.GetTexts().find(key);
    if (found == strings.GetTexts().end()) {
        findings.Error(at.path, at.line, "no string \"" + key + "\" in the string tables");
        return;
    }
    if (!params) return;
    std::vector<std::string> given(*params);
    for (size_t i = 0; i < given.size(); ++i)
        if (given[i].empty()) given[i] = Unset(i);
    const std::string shown = strings.GetText(key, given[0], given[1], given[2], given[3], given[4]);
    engine->TakeTrace();  // a broken escape was logged; it is reported here
    if (shown == key && found->second != key) {
        findings.Error(at.path, at.line,
                       "string \"" + key + "\" cannot be completed (its text is \"" + found->second +
                           "\"), so the text shows its key");
        return;
    }
    for (size_t i = 0; i < given.size(); ++i)
        if (shown.find(Unset(i)) != std::string::npos)
            findings.Warning(at.path, at.line,
                             "string \"" + key + "\" shows %" + std::to_string(i + 1) + "% but param" +
                                 std::to_string(i) + " is not set");
}
