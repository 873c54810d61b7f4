/*
 * Connects a "partsys" scene object to one particle implementation and provides what every
 * implementation shares: a seeded random generator, a by-name link to a mask object and a search
 * for an opaque mask point. LoadResources chooses and fills the implementation, preferring the
 * binary ".prst" form to XML. Start and Stop bracket its activation, and OnProcess and OnDraw pass
 * each frame straight to it. The `started` flag keeps OnActivate and OnDeactivate paired across
 * Stop, ResetDefaults and destruction.
 */
#include "anim/ParticleSystem.h"

#include <tinyxml2.h>

#include "anim/EmitterTable.h"
#include "anim/RandomEmitter.h"
#include "anim/ScriptedParticles.h"
#include "anim/Serialization.h"
#include "anim/Weather.h"
#include "assets/BinaryReader.h"
#include "assets/FileManager.h"
#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/Texture.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"

void RegisterParticleKinds(vk_ObjectFactory& factory) { factory.RegisterKind<vk_ParticleSystem>(); }

// ---- random numbers ------------------------------------------------------------------

namespace {

// Spreads consecutive numbers over the whole 64-bit range.
uint64_t SplitMix64(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

}  // namespace

vk_ParticleRandom::vk_ParticleRandom() {
    // The counter is shared by every generator in the process, so each new one gets a different
    // seed, mixed by SplitMix64 before use.
    static uint64_t sequence = 0;
    Seed(SplitMix64(sequence++));
}

void vk_ParticleRandom::Seed(uint64_t seed) {
    state = 0;
    increment = (SplitMix64(seed) << 1u) | 1u;  // the stream: any odd number
    // Starting from 0, the first step makes the state equal to the increment; the seed is then
    // added, and one more step mixes both.
    Next();
    state += seed;
    Next();
}

uint32_t vk_ParticleRandom::Next() {
    const uint64_t old = state;
    // The state advances by one multiply-and-add, while the output below is computed from the old
    // state.
    state = old * 6364136223846793005ull + increment;
    const auto shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    // The top five bits choose a rotation of 0 to 31. Masking `32 - rotation` with 31 turns the
    // rotation-0 case into a shift by 0, because shifting a 32-bit value by 32 is undefined in
    // C++.
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

// ---- the mask link ---------------------------------------------------------------------

vk_ObjectLink& vk_ObjectLink::operator=(vk_Object* object) {
    name = object ? object->GetName() : std::string();
    return *this;
}

vk_Object* vk_ObjectLink::Get() const {
    if (name.empty()) return nullptr;
    const vk_Scene* scene = GetScene();
    return scene ? scene->FindObject(name) : nullptr;
}

// ---- the mask point --------------------------------------------------------------------

int32_t vk_PartSysImpl::PointFromMask(float& x, float& y) {
    // Zeroed first so every early return leaves (0, 0).
    x = y = 0.0f;
    vk_Object* mask = maskObject.Get();
    const auto texture = mask ? std::dynamic_pointer_cast<vk_Texture>(mask->GetMainResource()) : nullptr;
    // Sizes outside 1 to 65535 are refused before the casts, which also keeps `% w` and `% h` from
    // dividing by zero.
    if (!texture || !(texture->width >= 1.0f && texture->height >= 1.0f && texture->width < 65536.0f &&
                      texture->height < 65536.0f))
        return 0;
    const auto w = static_cast<uint32_t>(texture->width), h = static_cast<uint32_t>(texture->height);
    const vk_DrawState identity;
    for (int32_t attempt = 0; attempt < maskAttempts; ++attempt) {
        // The pixel is shifted so the picture's centre is the origin: a 64-wide picture gives x
        // from -32 to 31.
        const float px = static_cast<float>(random.Next() % w) - texture->width * 0.5f;
        const float py = static_cast<float>(random.Next() % h) - texture->height * 0.5f;
        if (texture->HitTest(px, py, identity)) {
            // The mask object's full transform is computed only on a hit. A hit on the first try
            // answers 1.
            const vk_Matrix m = mask->ComputeDrawState(identity, vk_TransformParts::All).matrix;
            m.TransformPoint(px, py, x, y);
            return attempt + 1;
        }
    }
    return maskAttempts;
}

// ---- the object ------------------------------------------------------------------------

vk_ParticleSystem::~vk_ParticleSystem() {
    // Deactivation runs only if Start ran, matching the OnActivate it undoes.
    if (impl && started) impl->OnDeactivate();
    impl.reset();
}

void vk_ParticleSystem::ResetDefaults() {
    vk_Object::ResetDefaults();
    if (impl && started) impl->OnDeactivate();
    impl.reset();
}

void vk_ParticleSystem::LoadResources() {
    if (loaded) return;
    loaded = true;
    // The old implementation goes first, so each failing path below leaves `impl` null and
    // IsMissingResource reports the resource missing.
    impl.reset();
    vk_FileManager* files = GetFileManager();
    if (!files) return;
    const std::string binaryPath = res + ".prst";
    if (files->Exists(binaryPath) == vk_FileStatus::Ok) {
        vk_BinaryReader reader;
        // An unreadable file has been reported; the XML form is tried instead.
        if (files->ReadIntoReader(binaryPath, reader) == vk_FileStatus::Ok) {
            vk_BinaryDocument document(reader);
            std::string type;
            // A binary file of any type other than "rnd" ends the load with no implementation; the
            // XML form is not tried in that case.
            if (!document.ReadTypeString(type) || type != "rnd") return;
            auto made = std::make_unique<vk_PartSysImpl_Rnd>();
            // The owner is set before loading because loading ends in FinishLoading, whose
            // warnings name the system through it.
            made->owner = this;
            if (made->LoadBinary(document)) impl = std::move(made);
            return;
        }
    }
    LoadXmlFile(res + ".xml");
}

void vk_ParticleSystem::LoadXmlFile(const std::string& path) {
    std::string bytes;
    if (GetFileManager()->ReadData(path, bytes, vk_FileEncoding::Plain) != vk_FileStatus::Ok) return;
    tinyxml2::XMLDocument document;
    if (bytes.empty() || document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) return;
    const tinyxml2::XMLElement* ps = document.FirstChildElement();
    if (!ps || !vk_XmlNamed(*ps, "ps")) return;
    const char* typeText = ps->Attribute("type");
    // A "ps" element without a type attribute is read as "complex"; any unrecognised type leaves
    // `impl` null.
    const std::string type = typeText ? typeText : "complex";
    if (type == "rnd") {
        impl = std::make_unique<vk_PartSysImpl_Rnd>();
    } else if (type == "complex") {
        impl = std::make_unique<vk_PartSysImpl_Complex>();
    } else if (type == "jan") {
        impl = std::make_unique<vk_PartSysImpl_Jan>();
    } else if (type == "atm") {
        impl = std::make_unique<vk_PartSysImpl_Atm>();
    }
    if (!impl) return;
    impl->owner = this;
    impl->LoadXml(*ps);
}

void vk_ParticleSystem::UnloadResources() {
    // Clearing `loaded` lets the next LoadResources read the files again.
    if (!loaded) return;
    impl.reset();
    loaded = false;
}

void vk_ParticleSystem::Start() {
    if (started) return;
    started = true;
    // Without an implementation, the object is still marked started.
    if (impl) impl->OnActivate();
}

void vk_ParticleSystem::Stop() {
    if (!started) return;
    started = false;
    if (impl) impl->OnDeactivate();
}

// ---- frame work ------------------------------------------------------------------------

void vk_ParticleSystem::OnProcess(const vk_FrameTime& frameTime) {
    vk_Object::OnProcess(frameTime);
    if (impl) impl->Process(frameTime);
}

void vk_ParticleSystem::OnDraw(vk_Render& render, const vk_DrawState& state) {
    if (impl) impl->Draw(render, state);
}
