#pragma once
// The animation object: a scene node that connects the tree to one of the
// playback implementations, chosen from its resource when it loads. Whatever
// the implementation, the object plays a named function, knows whether it is
// playing, and posts its end trigger when a function that does not loop ends.
// Parsed animation files are shared through the resource cache, so a room of
// identical flames parses one file.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "render/Texture.h"
#include "scene/Object.h"

namespace tinyxml2 {
class XMLDocument;
}
class vk_Animation;
class vk_BinaryReader;
class vk_ObjectFactory;

// What every playback implementation shares: the playing flag, the function
// being played and the handler of its end.
class vk_AnimImpl {
public:
    virtual ~vk_AnimImpl() = default;

    virtual void SetProperties(const vk_DataTable& table);
    virtual void GetProperties(vk_DataTable& table) const;
    virtual void SetResource(std::shared_ptr<vk_Resource>) {}
    // Only the complex animation has a binary form; the others answer false.
    virtual bool LoadBinary(vk_BinaryReader&) { return false; }
    virtual void LoadXml(const tinyxml2::XMLDocument& document) = 0;
    virtual std::shared_ptr<vk_Texture> GetTexture() const { return {}; }
    virtual void OnActivate() = 0;
    virtual void OnDeactivate() = 0;
    virtual void Process(const vk_FrameTime& frameTime) = 0;
    virtual vk_Object* DispatchInput(const vk_PickEvent&, vk_Object* hit, const vk_DrawState&) { return hit; }
    virtual void Draw(vk_Render& render, const vk_DrawState& state) = 0;
    virtual void Play(const std::string& function, const vk_DataScriptFunction& handler);
    virtual void Stop() { playing = false; }
    virtual void Pause(bool pause) { playing = !pause; }
    virtual bool IsPlaying() const { return playing; }
    virtual void SetFrame(int32_t) {}
    virtual void AttachChildToObj(const std::string&, const std::string&) {}
    // True when the implementation takes the child as one of its parts: the
    // object then leaves drawing it and its input to the implementation.
    // Frame and vector-style animations take none, so their named children
    // stay ordinary children.
    virtual bool BindChild(const std::string&, vk_Object*) { return false; }
    virtual void UnbindChild(const std::string&) {}
    // The child is leaving the animation object: no pointer to it may stay.
    virtual void ForgetChild(vk_Object*) {}
    virtual vk_Rect GetRect() const { return {}; }
    virtual void AnimFuncChanged(const std::string&, const std::string&) {}

    vk_Animation* owner = nullptr;

protected:
    // Queues the end trigger with the owner's name as sender.
    void PostEndTrigger() const;

    bool playing = false;
    vk_DataScriptFunction endtrig;
    std::string animfunc;
};

class vk_Animation : public vk_Object {
public:
    static constexpr const char* typeName = "anim";
    // Parsed animation files are cached under the resource name and this.
    static constexpr const char* cacheSuffix = "_vk_animation___";

    vk_Animation() = default;
    explicit vk_Animation(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_Animation() override;

    std::shared_ptr<vk_Resource> GetMainResource() const override;
    void SetProperties(const vk_DataTable& table) override;
    void GetProperties(vk_DataTable& table, bool withDrawSize) const override;
    // The object's properties and those its implementation reads (none without one).
    void DescribeProperties(std::vector<vk_PropertyInfo>& out) const override;
    bool IsMissingResource() const override { return !res.empty() && !impl; }
    using vk_Object::AddChild;
    vk_Object* AddChild(std::unique_ptr<vk_Object> child) override;
    std::unique_ptr<vk_Object> RemoveChild(vk_Object* child, bool recursive) override;
    std::string GetTypeName() const override { return typeName; }
    vk_Rect GetDrawRect() const override;
    void ResetDefaults() override;
    void LoadResources() override;
    void UnloadResources() override;
    void Start() override;
    void Stop() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    vk_Object* PickChildren(const vk_PickEvent& event, vk_Object* hit, const vk_DrawState& state) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;
    void DrawChildren(vk_Render& render, const vk_DrawState& state) override;

    // The playback implementation, or null (no resource, unknown type, failed load).
    vk_AnimImpl* GetImpl() const { return impl.get(); }
    // Binds anew every named child the implementation takes, in child order.
    void RebindChildren();
    // "AnimPlay": plays the function and rebinds the children.
    void Play(const std::string& function, const vk_DataScriptFunction& handler);
    // The input rectangle follows the shown frame unless one was given.
    void FitInputRect(const vk_Rect& rect) {
        if (!inputRectSet) inputRect = rect;
    }
    bool HasInputRect() const { return inputRectSet; }
    const std::map<std::string, vk_Object*>& GetBound() const { return bound; }

private:
    // The implementation for a parsed resource found in the cache; null for other kinds.
    std::unique_ptr<vk_AnimImpl> ImplForResource(const std::shared_ptr<vk_Resource>& resource);
    void LoadBinaryFile(const std::string& path);
    void LoadXmlFile(const std::string& path);
    void Adopt(std::unique_ptr<vk_AnimImpl> made);
    void Unbind();

    std::unique_ptr<vk_AnimImpl> impl;
    std::map<std::string, vk_Object*> bound;
};

// The folder of a resource name: backslashes as slashes, cut after the last
// slash (kept); empty without one.
std::string vk_AnimationFolder(const std::string& resourceName);

// Registers the animation object with the factory ("anim").
void RegisterAnimationKinds(vk_ObjectFactory& factory);
