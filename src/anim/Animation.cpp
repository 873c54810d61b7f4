/*
 * Turns a resource name into an animation implementation, taken from the resource cache, from a
 * binary ".anm" file or from an XML file, and hands playback, drawing, input and properties to it.
 * vk_AnimImpl holds the shared playback state (playing flag, animation function, end trigger) and
 * posts the end trigger through the script host. The object keeps a map from names to the children
 * the implementation has accepted for binding. It rebuilds that map after Play and after a
 * property change that leaves playback on, and clears it before the implementation is replaced or
 * dropped. While the base class draws or picks children, bound ones are switched off so the
 * implementation alone handles them.
 */
#include "anim/Animation.h"

#include <tinyxml2.h>

#include <vector>

#include "anim/ComplexAnimation.h"
#include "anim/FlashAnimation.h"
#include "anim/FrameAnimation.h"
#include "anim/Serialization.h"
#include "assets/BinaryReader.h"
#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "foundation/ScriptHostInterface.h"
#include "render/ResourceCache.h"
#include "scene/ObjectFactory.h"

// Backslashes are turned into slashes first, so "anims\\door\\open" gives "anims/door/" with the
// trailing slash kept; a name with no slash gives an empty string.
std::string vk_AnimationFolder(const std::string& resourceName) {
    std::string path = resourceName;
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void RegisterAnimationKinds(vk_ObjectFactory& factory) { factory.RegisterKind<vk_Animation>(); }

// ---- the shared playback state ------------------------------------------------

void vk_AnimImpl::SetProperties(const vk_DataTable& table) {
    // The old function is copied before GetValue may overwrite it, so AnimFuncChanged sees both
    // values; a table without "animfunc" leaves it unchanged.
    const std::string old = animfunc;
    table.GetValue("animfunc", animfunc);
    AnimFuncChanged(old, animfunc);
    table.GetValue("endtrig", endtrig);
    bool play = false;
    // Without a "playing" key the playback state is left alone; false only clears the flag and
    // keeps the function and trigger.
    if (!table.GetValue("playing", play)) return;
    if (play)
        Play(animfunc, endtrig);
    else
        playing = false;
}

void vk_AnimImpl::GetProperties(vk_DataTable& table) const {
    table.SetValue("playing", playing);
    table.SetValue("animfunc", animfunc);
    table.SetValue("endtrig", endtrig);
}

void vk_AnimImpl::Play(const std::string& function, const vk_DataScriptFunction& handler) {
    playing = true;
    endtrig = handler;
    animfunc = function;
}

void vk_AnimImpl::PostEndTrigger() const {
    // Nothing is posted when there is no script host; an implementation with no owner passes an
    // empty name.
    if (vk_ScriptHostInterface* host = GetScriptHost()) host->Run(endtrig, owner ? owner->GetName() : "", true);
}

// ---- the object -----------------------------------------------------------------

vk_Animation::~vk_Animation() {
    // Deactivation runs only when Start ran without a matching Stop.
    if (impl && started) impl->OnDeactivate();
    impl.reset();
    bound.clear();
}

std::shared_ptr<vk_Resource> vk_Animation::GetMainResource() const {
    return impl ? impl->GetTexture() : std::shared_ptr<vk_Resource>();
}

void vk_Animation::SetProperties(const vk_DataTable& table) {
    vk_Object::SetProperties(table);
    if (!impl) return;
    impl->SetProperties(table);
    // Children are bound again only if playback is on after the new properties.
    if (impl->IsPlaying()) RebindChildren();
}

void vk_Animation::GetProperties(vk_DataTable& table, bool withDrawSize) const {
    vk_Object::GetProperties(table, withDrawSize);
    if (impl) impl->GetProperties(table);
}

void vk_Animation::DescribeProperties(std::vector<vk_PropertyInfo>& out) const {
    vk_Object::DescribeProperties(out);
    if (!impl) return;
    // An implementation writes back exactly what it reads: its playback state
    // and, for a complex animation, the tags of its file.
    vk_DataTable own;
    impl->GetProperties(own);
    // The listed properties are the keys GetProperties writes, with the types of their current
    // values.
    for (const auto& [name, value] : own) out.push_back({name, value->GetType(), true});
}

vk_Object* vk_Animation::AddChild(std::unique_ptr<vk_Object> child) {
    vk_Object* added = vk_Object::AddChild(std::move(child));
    // Unnamed children are never bound, and bound records only the children the implementation
    // accepted.
    if (added && impl && !added->GetName().empty() && impl->BindChild(added->GetName(), added))
        bound[added->GetName()] = added;
    return added;
}

std::unique_ptr<vk_Object> vk_Animation::RemoveChild(vk_Object* child, bool recursive) {
    // The map entry is erased only if it points at this very child, because a later child with the
    // same name overwrites the entry.
    if (impl && child && child->GetParent() == this) {
        impl->UnbindChild(child->GetName());
        impl->ForgetChild(child);
        auto entry = bound.find(child->GetName());
        if (entry != bound.end() && entry->second == child) bound.erase(entry);
    }
    return vk_Object::RemoveChild(child, recursive);
}

vk_Rect vk_Animation::GetDrawRect() const { return impl ? impl->GetRect() : vk_Object::GetDrawRect(); }

void vk_Animation::ResetDefaults() {
    // Unbinding before the reset lets the implementation still receive UnbindChild for each name.
    Unbind();
    impl.reset();
}

void vk_Animation::RebindChildren() {
    // Old entries are cleared first, then every named child is offered to the implementation
    // again.
    Unbind();
    if (!impl) return;
    for (const auto& child : children) {
        const std::string childName = child->GetName();
        if (!childName.empty() && impl->BindChild(childName, child.get())) bound[childName] = child.get();
    }
}

void vk_Animation::Unbind() {
    if (impl)
        for (const auto& [childName, child] : bound) impl->UnbindChild(childName);
    bound.clear();
}

void vk_Animation::Play(const std::string& function, const vk_DataScriptFunction& handler) {
    if (!impl) return;
    impl->Play(function, handler);
    RebindChildren();
}

// ---- resources ----------------------------------------------------------------

void vk_Animation::LoadResources() {
    // The flag is set before any attempt, so a failed load is not retried until UnloadResources
    // clears it.
    if (loaded) return;
    loaded = true;
    Unbind();
    impl.reset();

    const std::string key = res + cacheSuffix;
    vk_ResourceCache* cache = GetResourceCache();
    // A cached resource decides the implementation kind; a resource of neither known kind leaves
    // impl null, and no file is read.
    if (std::shared_ptr<vk_Resource> cached = cache ? cache->FindCached(key) : nullptr) {
        if (std::unique_ptr<vk_AnimImpl> made = ImplForResource(cached)) {
            Adopt(std::move(made));
            impl->SetResource(cached);
        }
        return;
    }
    vk_FileManager* files = GetFileManager();
    if (!files) return;
    // The binary file wins: for res "anims/door" the code reads "anims/door.anm" if it exists, and
    // otherwise "anims/door.xml".
    if (files->Exists(res + ".anm") == vk_FileStatus::Ok)
        LoadBinaryFile(res + ".anm");
    else
        LoadXmlFile(res + ".xml");
}

std::unique_ptr<vk_AnimImpl> vk_Animation::ImplForResource(const std::shared_ptr<vk_Resource>& resource) {
    if (std::dynamic_pointer_cast<vk_FrameAnimRes>(resource)) return std::make_unique<vk_AnimImpl_Frame>();
    if (std::dynamic_pointer_cast<vk_ComplexAnimRes>(resource)) return std::make_unique<vk_AnimImpl_Complex>();
    return nullptr;
}

void vk_Animation::Adopt(std::unique_ptr<vk_AnimImpl> made) {
    impl = std::move(made);
    // The owner link lets PostEndTrigger pass this object's name.
    impl->owner = this;
}

void vk_Animation::LoadBinaryFile(const std::string& path) {
    vk_BinaryReader reader;
    if (GetFileManager()->ReadIntoReader(path, reader) != vk_FileStatus::Ok) return;
    // The file starts as every binary resource does: a header byte and the type string.
    vk_BinaryDocument document(reader);
    std::string type;
    // Only the "complex" type is read from binary files; an implementation whose LoadBinary fails
    // is dropped.
    if (!document.ReadTypeString(type) || type != "complex") return;
    Adopt(std::make_unique<vk_AnimImpl_Complex>());
    if (!impl->LoadBinary(reader)) impl.reset();
}

void vk_Animation::LoadXmlFile(const std::string& path) {
    std::string bytes;
    if (GetFileManager()->ReadData(path, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) return;
    tinyxml2::XMLDocument document;
    if (bytes.empty() || document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) return;
    const tinyxml2::XMLElement* root = document.FirstChildElement("animation");
    if (!root) return;
    const char* typeText = root->Attribute("type");
    const std::string type = typeText ? typeText : "";
    // The type attribute chooses the implementation; with no type, the presence of both version
    // and fps selects the flash one; anything else leaves impl null.
    if (type == "frame")
        Adopt(std::make_unique<vk_AnimImpl_Frame>());
    else if (type == "complex")
        Adopt(std::make_unique<vk_AnimImpl_Complex>());
    else if (type.empty() && root->Attribute("version") && root->Attribute("fps"))
        Adopt(std::make_unique<vk_AnimImpl_Flash>());
    if (impl) impl->LoadXml(document);
}

void vk_Animation::UnloadResources() {
    // Clearing loaded lets the next LoadResources read the resource again.
    if (!loaded) return;
    Unbind();
    impl.reset();
    loaded = false;
}

void vk_Animation::Start() {
    // The started guard makes activation and deactivation alternate, however often Start and Stop
    // are called.
    if (started) return;
    started = true;
    if (impl) impl->OnActivate();
}

void vk_Animation::Stop() {
    if (!started) return;
    started = false;
    if (impl) impl->OnDeactivate();
}

// ---- frame work -------------------------------------------------------------

void vk_Animation::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    if (impl) impl->Process(frameTime);
}

// Bound children are the implementation's to draw and to hit: while the
// object walks its children, their flags are off and come back as they were.
namespace {

template <typename Get, typename Set, typename Step>
void WithBoundOff(const std::map<std::string, vk_Object*>& bound, Get get, Set set, Step step) {
    // Flags are saved before being turned off and restored afterwards, so a child that was already
    // hidden or inert stays that way.
    std::vector<std::pair<vk_Object*, bool>> saved;
    saved.reserve(bound.size());
    for (const auto& [childName, child] : bound) {
        saved.emplace_back(child, get(*child));
        set(*child, false);
    }
    step();
    for (const auto& [child, flag] : saved) set(*child, flag);
}

}  // namespace

vk_Object* vk_Animation::PickChildren(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) {
    // The implementation sees the event first, and the base class then picks among the children
    // with the hit it returned.
    if (impl) hit = impl->DispatchInput(event, hit, state);
    WithBoundOff(
        bound, [](const vk_Object& o) { return o.TakesInput(); }, [](vk_Object& o, bool f) { o.SetInput(f); },
        [&] { hit = vk_Object::PickChildren(event, hit, state); });
    return hit;
}

void vk_Animation::OnDraw(vk_Render& render, const vk_DrawState& state) {
    // The object draws nothing of its own; without an implementation this draws nothing at all.
    if (impl) impl->Draw(render, state);
}

void vk_Animation::DrawChildren(vk_Render& render, const vk_DrawState& state) {
    WithBoundOff(
        bound, [](const vk_Object& o) { return o.IsVisible(); }, [](vk_Object& o, bool f) { o.SetVisible(f); },
        [&] { vk_Object::DrawChildren(render, state); });
}
