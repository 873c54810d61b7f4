/*
 * Loads, runs ahead, starts, stops and draws a random-emitter particle system. Both load paths
 * fill `emitters` (the templates) and end in FinishLoading, which links templates, runs the system
 * ahead and, unless it is `managed`, starts it. The run-ahead state is kept as snapshots that each
 * Start puts back. While running, emitters are listed in `active` or `pending`, and their
 * particles move with `position`. Instances are kept only while a snapshot refers to them.
 */
#include "anim/RandomEmitter.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/Animation.h"
#include "anim/ParticleQuads.h"
#include "assets/FileManager.h"
#include "assets/XmlAttributes.h"
#include "foundation/Log.h"
#include "render/ResourceCache.h"

namespace {

std::string Slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The largest mask that is walked pixel by pixel to learn whether it has an
// opaque point; a larger one is taken as having one.
constexpr int64_t maskScanLimit = int64_t{1} << 22;

}  // namespace

// ---- the system: loading --------------------------------------------------------------

vk_PartSysImpl_Rnd::vk_PartSysImpl_Rnd() {
    // The field table belongs to the class, so only the first system built fills it. Field 6 makes
    // one template per list entry, owned by `emitters` and pointing back at this system.
    if (!ClassTableEmpty()) return;
    RegisterField(1, vk_FieldType::String, &vk_PartSysImpl_Rnd::name);
    RegisterField(3, vk_FieldType::String, &vk_PartSysImpl_Rnd::versionText);
    RegisterField(4, vk_FieldType::U8, &vk_PartSysImpl_Rnd::freeRead);
    RegisterObjectField(5, &vk_PartSysImpl_Rnd::resources);
    RegisterListField(6, vk_FieldType::List8, [](vk_PartSysImpl_Rnd& system) {
        SEmitter* emitter = system.emitters.emplace_back(std::make_unique<SEmitter>()).get();
        emitter->system = &system;
        return emitter;
    });
}

vk_PartSysImpl_Rnd::~vk_PartSysImpl_Rnd() = default;

std::string vk_PartSysImpl_Rnd::LogName() const { return owner ? owner->GetRes() : name; }

void vk_PartSysImpl_Rnd::EndLoad() {
    // `free` is set only by the byte value 1. Version "1.3" gives major 1 and minor 3, while "2"
    // sets only the major and leaves the minor at 0.
    free = freeRead == 1;
    // "1.3": the major number is the first character, the minor the third.
    if (!versionText.empty()) versionMajor = versionText[0] - '0';
    if (versionText.size() > 2) versionMinor = versionText[2] - '0';
}

bool vk_PartSysImpl_Rnd::LoadBinary(vk_BinaryDocument& document) {
    if (!document.Deserialize(*this)) return false;
    FinishLoading();
    return true;
}

void vk_PartSysImpl_Rnd::LoadXml(const tinyxml2::XMLElement& ps) {
    if (const char* text = ps.Attribute("name")) name = text;
    const char* ver = ps.Attribute("ver");
    if (ver) {
        const std::string text = ver;
        if (!text.empty()) versionMajor = text[0] - '0';
        if (text.size() > 2) versionMinor = text[2] - '0';
    }
    free = vk_XmlInt(ps, "free") == 1;
    for (const tinyxml2::XMLElement* emit = ps.FirstChildElement("emit"); emit;
         emit = emit->NextSiblingElement("emit")) {
        SEmitter& emitter = *emitters.emplace_back(std::make_unique<SEmitter>());
        emitter.system = this;
        // Each emitter is told whether the file lacked a "ver" attribute.
        emitter.LoadXml(*emit, ver == nullptr);
    }
    FinishLoading();
}

void vk_PartSysImpl_Rnd::FinishLoading() {
    // Links are resolved before the run ahead, so each template's `source` is already set for it.
    // Start comes last because it puts back the snapshots that Preprocess has just taken.
    ResolveLinks();
    Preprocess();
    if (!managed) Start();
}

SEmitter* vk_PartSysImpl_Rnd::FindTemplate(int32_t templateId, const std::string& templateName) const {
    for (const auto& emitter : emitters) {
        // A non-negative id matches ids only, and a negative one matches names only. The first
        // match wins: (-1, "smoke") returns the first template named "smoke".
        if (templateId >= 0 ? emitter->id == templateId : emitter->name == templateName) return emitter.get();
    }
    return nullptr;
}

void vk_PartSysImpl_Rnd::ResolveLinks() {
    for (const auto& emitter : emitters) {
        // Only level-0 templates link. A target linked from several templates gets the last of
        // them in template order as its `source`.
        if (emitter->level != 0) continue;
        for (const SEmitterLink& link : emitter->links)
            if (SEmitter* target = FindTemplate(link.id, link.name)) target->source = emitter.get();
    }
}

// ---- activation -----------------------------------------------------------------------

std::string vk_PartSysImpl_Rnd::PicturePath(const std::string& resName) const {
    std::string path = Slashes(resName);
    // `rfind` from position 0 is a prefix test: "fx\spark" becomes folder + "fx/spark", while
    // "assets/fx/spark" is kept as it is.
    return path.rfind("assets/", 0) == 0 ? path : folder + path;
}

std::shared_ptr<vk_Texture> vk_PartSysImpl_Rnd::LoadPicture(const std::string& resName) const {
    vk_ResourceCache* cache = GetResourceCache();
    if (!cache || resName.empty()) return {};
    const std::string path = PicturePath(resName);
    vk_FileManager* files = GetFileManager();
    // If that frame texture yields nothing, the plain texture is loaded instead.
    if (files && files->Exists(path + ".xml") == vk_FileStatus::Ok)
        if (std::shared_ptr<vk_Texture> atlas = cache->GetFrameTexture(path)) return atlas;
    return cache->GetTexture(path);
}

void vk_PartSysImpl_Rnd::CheckMask(SEmitter& emitter) const {
    SEmitterMask& mask = emitter.mask;
    // Set to true by default so an emitter with no mask, or whose mask failed to load, is not held
    // back.
    mask.hasInside = true;
    if (!mask.present || !mask.texture) return;
    vk_DrawState state;
    state.frame = mask.frame_index;
    const int64_t w = vk_TruncateFloat(mask.texture->width), h = vk_TruncateFloat(mask.texture->height);
    bool inside = false;
    // A 2048 by 2048 mask has exactly 4194304 pixels, which is not over the limit, so it is
    // scanned. The scan stops at the first opaque pixel. A zero width or height scans nothing and
    // counts as empty.
    if (w > 0 && h > 0 && w * h > maskScanLimit) {
        inside = true;
    } else {
        for (int64_t y = 0; y < h && !inside; ++y)
            for (int64_t x = 0; x < w && !inside; ++x)
                inside = mask.texture->HitTest(static_cast<float>(x - w / 2), static_cast<float>(y - h / 2), state);
    }
    mask.hasInside = inside;
    if (!inside)
        LogMessage("Warning: the mask %s has no opaque pixel; its emitter emits nothing.",
                   PicturePath(mask.res).c_str());
}

void vk_PartSysImpl_Rnd::OnActivate() {
    // The folder is set first because PicturePath puts it in front of every picture name.
    if (owner) folder = vk_AnimationFolder(owner->GetRes());
    for (const auto& emitter : emitters) {
        emitter->texture = LoadPicture(emitter->res);
        emitter->mask.texture = emitter->mask.present ? LoadPicture(emitter->mask.res) : nullptr;
        CheckMask(*emitter);
    }
    for (const auto& instance : instances) {
        const SEmitter* source = instance->source;
        if (!source) continue;
        // Each instance takes the pictures and mask result of the template matching its source's
        // id or name.
        if (const SEmitter* match = FindTemplate(source->id, source->name)) {
            instance->texture = match->texture;
            instance->mask.texture = match->mask.texture;
            instance->mask.hasInside = match->mask.hasInside;
        }
    }
}

void vk_PartSysImpl_Rnd::OnDeactivate() {
    for (const auto& emitter : emitters) {
        emitter->texture.reset();
        emitter->mask.texture.reset();
    }
    // Instances copied the templates' pictures: they let go too.
    for (const auto& instance : instances) {
        instance->texture.reset();
        instance->mask.texture.reset();
    }
}

// ---- start, stop and the position -------------------------------------------------------

void vk_PartSysImpl_Rnd::ClearRunning() {
    for (SEmitter* emitter : active) emitter->ClearRun();
    for (SEmitter* emitter : pending) emitter->ClearRun();
    active.clear();
    pending.clear();
    const std::vector<const SEmitter*> kept = SnapshotEmitters();
    // Instances that a snapshot refers to survive so RestoreSnapshots can list them again.
    // binary_search needs the sorted list that SnapshotEmitters builds.
    std::erase_if(instances, [&](const std::unique_ptr<SEmitter>& instance) {
        return !std::binary_search(kept.begin(), kept.end(), instance.get());
    });
    liveParticles = 0;
}

std::vector<const SEmitter*> vk_PartSysImpl_Rnd::SnapshotEmitters() const {
    std::vector<const SEmitter*> kept;
    kept.reserve(snapshots.size());
    for (const SSnapshot& snapshot : snapshots) kept.push_back(snapshot.emitter);
    std::sort(kept.begin(), kept.end());
    return kept;
}

void vk_PartSysImpl_Rnd::Start() {
    if (playing) return;
    playing = true;
    totalTime = 0.0f;
    positionSet = false;
    ClearRunning();
    for (const auto& emitter : emitters) {
        // Every template is cleared and zeroed, linked ones included. Only level-0 templates with
        // `playing` set become active.
        emitter->ClearRun();
        emitter->age = emitter->delayTime = emitter->emitCount = emitter->cycleTime = 0.0f;
        if (emitter->level != 0) continue;
        emitter->running = emitter->playing;
        if (emitter->running) active.push_back(emitter.get());
    }
    // Snapshots then replace the particles and timers of the emitters they name, and list any
    // emitter not already listed.
    RestoreSnapshots();
    CountLiveParticles();
}

void vk_PartSysImpl_Rnd::Stop(bool clear) {
    playing = false;
    totalTime = 0.0f;
    positionSet = false;
    // Moving to (0, 0) shifts the listed particles by minus the old position. With `positionSet`
    // false, the next Draw of a free system moves them again.
    SetPosition(0.0f, 0.0f);
    if (clear) ClearRunning();
}

void vk_PartSysImpl_Rnd::SetPosition(float x, float y) {
    // For example, moving from (10, 0) to (15, 5) shifts every listed particle by (5, 5). Emitters
    // in neither list are untouched.
    const float dx = x - position.x, dy = y - position.y;
    for (const std::vector<SEmitter*>* list : {&active, &pending})
        for (SEmitter* emitter : *list)
            for (SParticle& particle : emitter->particles) {
                particle.x += dx;
                particle.y += dy;
            }
    position = {x, y};
}

void vk_PartSysImpl_Rnd::TakeSnapshot(SSnapshot& snapshot, SEmitter& emitter, bool wasActive) const {
    snapshot.particles = emitter.particles;
    for (SParticle& particle : snapshot.particles) {
        // A particle at (110, 50) with the system at (100, 0) is stored as (10, 50). If it is
        // restored at position (20, 0), it lands at (30, 50).
        particle.x -= position.x;
        particle.y -= position.y;
    }
    snapshot.wasActive = wasActive;
    snapshot.emitCount = emitter.emitCount;
    snapshot.age = emitter.age;
    snapshot.delayTime = emitter.delayTime;
    snapshot.emitter = &emitter;
}

void vk_PartSysImpl_Rnd::RestoreSnapshots() {
    std::vector<const SEmitter*> listed(active.begin(), active.end());
    listed.insert(listed.end(), pending.begin(), pending.end());
    std::sort(listed.begin(), listed.end());
    for (const SSnapshot& snapshot : snapshots) {
        SEmitter& emitter = *snapshot.emitter;
        emitter.particles = snapshot.particles;
        // Taken relative to the system position, put back at the present one.
        for (SParticle& particle : emitter.particles) {
            particle.x += position.x;
            particle.y += position.y;
        }
        emitter.emitCount = snapshot.emitCount;
        emitter.age = snapshot.age;
        emitter.delayTime = snapshot.delayTime;
        // An emitter with several snapshots is listed once, where its first put it.
        const auto place = std::lower_bound(listed.begin(), listed.end(), &emitter);
        // The state is copied before this check, so for an emitter with several snapshots, the
        // particles and timers of the last one remain.
        if (place != listed.end() && *place == &emitter) continue;
        listed.insert(place, &emitter);
        (snapshot.wasActive ? active : pending).push_back(&emitter);
    }
}

void vk_PartSysImpl_Rnd::CountLiveParticles() {
    size_t count = 0;
    for (const std::vector<SEmitter*>* list : {&active, &pending})
        for (const SEmitter* emitter : *list) count += emitter->particles.size();
    liveParticles = static_cast<uint32_t>(std::min<size_t>(count, std::numeric_limits<uint32_t>::max()));
}

uint32_t vk_PartSysImpl_Rnd::GetParticleCount() const {
    size_t count = 0;
    for (const auto& emitter : emitters) count += emitter->particles.size();
    return static_cast<uint32_t>(count);
}

// ---- preprocess ---------------------------------------------------------------------------

void vk_PartSysImpl_Rnd::Preprocess() {
    ClearRunning();
    const bool wasPlaying = playing;
    // `playing` is forced on for the run ahead and restored afterwards.
    playing = true;
    for (const auto& emitter : emitters) {
        if (emitter->level != 0) continue;
        emitter->running = emitter->playing;
        // Running templates with no positive preprocess time are marked running but are not run
        // ahead.
        if (!emitter->running || !(emitter->preprocess_time > 0.0f)) continue;
        emitter->particles.clear();
        emitter->age = 0.0f;
        emitter->emitCount = 0.0f;
        active.push_back(emitter.get());
    }
    // A file may ask for hours; a few dozen seconds are as good as any more.
    std::vector<float> wanted;
    bool cut = false;
    for (const SEmitter* emitter : active) {
        // A preprocess_time of 2 gives 48 steps of 1/24 s; 3600 is cut to 60, which is about 1440
        // steps.
        wanted.push_back(std::min(emitter->preprocess_time, maxPreprocessTime));
        cut = cut || emitter->preprocess_time > maxPreprocessTime;
    }
    if (cut)
        LogMessage("Warning: the particle system %s is run ahead by %g s at most.", LogName().c_str(),
                   static_cast<double>(maxPreprocessTime));
    std::vector<float> done(active.size(), 0.0f);
    CountLiveParticles();
    uint64_t updates = 0;
    // Each pass steps every emitter still short of its time once, so the emitters advance side by
    // side. The loop ends when a pass steps none of them.
    for (bool stepped = true; stepped;) {
        stepped = false;
        stepBudget = maxParticles;
        for (size_t i = 0; i < active.size(); ++i) {
            if (!(done[i] < wanted[i])) continue;
            if (updates > maxPreprocessUpdates) {
                LogMessage("Warning: the particle system %s stops running ahead after %llu particle updates.",
                           LogName().c_str(), static_cast<unsigned long long>(maxPreprocessUpdates));
                stepped = false;
                break;
            }
            const uint64_t emittedBefore = emitted;
            StepEmitter(*active[i], preprocessStep);
            StepParticles(*active[i], preprocessStep);
            // A step counts its live particles, its newly emitted ones and one for the step
            // itself, so even an emitter with no particles uses up the cap.
            updates += active[i]->particles.size() + (emitted - emittedBefore) + 1;
            done[i] += preprocessStep;
            stepped = true;
        }
    }
    playing = wasPlaying;
    // A managed system takes no snapshots, so Start has nothing to restore.
    if (managed) return;
    snapshots.clear();
    for (SEmitter* emitter : active) TakeSnapshot(snapshots.emplace_back(), *emitter, true);
    for (SEmitter* emitter : pending) TakeSnapshot(snapshots.emplace_back(), *emitter, false);
}

// ---- drawing --------------------------------------------------------------------------------

void vk_PartSysImpl_Rnd::Draw(vk_Render& render, const vk_DrawState& state) {
    if (free) {
        const float x = state.matrix.m[3][0], y = state.matrix.m[3][1];
        if (!positionSet) {
            // The first draw moves the existing particles to the drawn point. Later draws only
            // update `position`, so particles already emitted stay where they are.
            SetPosition(x, y);
            positionSet = true;
        } else {
            position = {x, y};
        }
    }
    // The batch is opened, flushed and ended here only if the caller was not already batching.
    const bool batchHere = !render.IsBatching();
    if (batchHere) render.SetBatching(true);
    for (const std::vector<SEmitter*>* list : {&active, &pending})
        for (SEmitter* emitter : *list) DrawEmitter(render, state, *emitter);
    if (batchHere) {
        render.FlushBatch();
        render.EndBatch();
    }
}

void vk_PartSysImpl_Rnd::DrawEmitter(vk_Render& render, const vk_DrawState& state, SEmitter& e) {
    if (!e.texture || e.particles.empty() || !e.texture->GetDeviceTexture(e.frame_index)) return;
    vk_DrawState drawn = state;
    drawn.blendMode = static_cast<vk_BlendMode>(e.blendmode);
    drawn.frame = e.frame_index;
    const vk_ParticleQuads quads(*e.texture, drawn);
    vertices.Clear();
    vertices.vertices.reserve(e.particles.size() * 6);
    for (const SParticle& p : e.particles)
        quads.Add(vertices, p.x, p.y, p.scaleX, p.scaleY, p.rotation, state.red * p.red, state.green * p.green,
                  state.blue * p.blue, state.alpha * p.alpha, free ? nullptr : &state.matrix);
    // The vertices are already transformed, so they are drawn with the identity matrix.
    drawn.matrix = vk_Matrix();
    render.DrawVertices(e.texture, vertices, drawn);
}
