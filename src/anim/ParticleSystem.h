#pragma once
// The particle system object: a scene node that connects the tree to one of
// the particle implementations, chosen from its resource when it loads
// (random emitters from a ".prst" or XML file, scripted systems from XML).
// Every system draws its particles through the renderer's batching and draws
// its random numbers from a generator of its own, so a fixed seed gives the
// same particles again.

#include <cstdint>
#include <memory>
#include <string>

#include "scene/Object.h"

namespace tinyxml2 {
class XMLElement;
}
class vk_BinaryDocument;
class vk_ObjectFactory;
class vk_ParticleSystem;

// A small, fast generator with a 64-bit state (PCG32: a linear congruential
// step with a permuted output). The helpers reproduce the particle maths'
// "rand() mod 10000" draws.
class vk_ParticleRandom {
public:
    // Each new generator takes the next seed of a process-wide sequence, so
    // two systems of one file do not move in step.
    vk_ParticleRandom();
    explicit vk_ParticleRandom(uint64_t seed) { Seed(seed); }

    void Seed(uint64_t seed);
    uint32_t Next();
    // A draw in 0..9999, as the particle formulas use it.
    int32_t Roll() { return static_cast<int32_t>(Next() % 10000u); }
    // A value within plus or minus m.
    float R(float m) { return static_cast<float>(Roll()) * (m - (-m)) / 10000.0f - m; }
    // A value across a width w centred on 0 (the spread).
    float U(float w) { return static_cast<float>(Roll()) * w / 10000.0f - w / 2.0f; }
    // min + (a draw) across max - min, as the scripts' "Random".
    float Between(float min, float max) { return static_cast<float>(Roll()) * (max - min) / 10000.0f + min; }

private:
    uint64_t state = 0;
    uint64_t increment = 1;
};

// A link to a scene object that does not own it and cannot dangle: it keeps
// the object's name and finds the object again each time it is used, so an
// object that a script deletes is simply gone (and one that takes the name
// later is the one linked).
class vk_ObjectLink {
public:
    // Null, or an object without a name, clears the link.
    vk_ObjectLink& operator=(vk_Object* object);
    // The live object of that name in the current scene, or null.
    vk_Object* Get() const;
    operator vk_Object*() const { return Get(); }
    vk_Object* operator->() const { return Get(); }
    const std::string& GetName() const { return name; }

private:
    std::string name;
};

class vk_PartSysImpl {
public:
    virtual ~vk_PartSysImpl() = default;

    virtual bool LoadBinary(vk_BinaryDocument& document) = 0;
    // `ps` is the file's "ps" element.
    virtual void LoadXml(const tinyxml2::XMLElement& ps) = 0;
    virtual void OnActivate() = 0;
    virtual void OnDeactivate() = 0;
    virtual void Process(const vk_FrameTime& frameTime) = 0;
    virtual void Draw(vk_Render& render, const vk_DrawState& state) = 0;
    virtual void Start() { playing = true; }
    virtual void Stop(bool /*clear*/) { playing = false; }
    virtual void Pause(bool pause) { paused = pause; }
    virtual bool IsPlaying() const { return playing; }
    virtual uint32_t GetParticleCount() const = 0;

    vk_ParticleSystem* owner = nullptr;
    vk_ObjectLink maskObject;  // set by "PartSysSetMaskObj"; not owned
    vk_ParticleRandom random;

    // Tries that a search for an opaque point of the mask object makes
    // before it gives up: a picture with few or no opaque pixels.
    static constexpr int32_t maskAttempts = 1000;

protected:
    // A random opaque point of the mask object's picture, mapped by the mask
    // object's own transform (against the identity state) into (x, y); (0, 0)
    // when there is no mask object, it has no picture, or no opaque point was
    // found. Answers the number of tries made.
    int32_t PointFromMask(float& x, float& y);

    bool playing = false;
    bool paused = false;
};

class vk_ParticleSystem : public vk_Object {
public:
    static constexpr const char* typeName = "partsys";

    vk_ParticleSystem() = default;
    explicit vk_ParticleSystem(const std::string& objectName) : vk_Object(objectName) {}
    ~vk_ParticleSystem() override;

    std::string GetTypeName() const override { return typeName; }
    bool IsMissingResource() const override { return !res.empty() && !impl; }
    void ResetDefaults() override;
    void LoadResources() override;
    void UnloadResources() override;
    void Start() override;
    void Stop() override;
    void OnProcess(const vk_FrameTime& frameTime) override;
    void OnDraw(vk_Render& render, const vk_DrawState& state) override;

    // The implementation, or null (no resource, unknown type, failed load).
    vk_PartSysImpl* GetImpl() const { return impl.get(); }

private:
    void LoadXmlFile(const std::string& path);

    std::unique_ptr<vk_PartSysImpl> impl;
};

// Registers the particle system object with the factory ("partsys").
void RegisterParticleKinds(vk_ObjectFactory& factory);
