// The step of a random-emitter system: each emitter moves on its path and
// emits, each particle runs its curves and its links, and new instances wait
// for the next step.

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/RandomEmitter.h"
#include "foundation/Log.h"

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647 and -3000000000 becomes
// -2147483648.
int32_t ClampToInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- the step -------------------------------------------------------------------------------

void vk_PartSysImpl_Rnd::RemoveFinishedInstances() {
    // An instance is done once it has stopped running and has no particles left.
    auto stopped = [](const SEmitter* emitter) {
        return emitter->instance && !emitter->running && emitter->particles.empty();
    };
    // Skips building the snapshot list in the common step where nothing is done.
    if (std::none_of(active.begin(), active.end(), stopped)) return;
    const std::vector<const SEmitter*> kept = SnapshotEmitters();
    auto finished = [&](const SEmitter* emitter) {
        // binary_search needs the kept list sorted by pointer. An emitter found in that list stays
        // even when it is done.
        return stopped(emitter) && !std::binary_search(kept.begin(), kept.end(), emitter);
    };
    std::vector<const SEmitter*> gone;
    // Pointers leave active before the owning unique_ptrs in instances are destroyed below, so
    // active never holds a freed emitter.
    std::erase_if(active, [&](SEmitter* emitter) {
        if (!finished(emitter)) return false;
        gone.push_back(emitter);
        return true;
    });
    // Sorted so the binary_search over instances works.
    std::sort(gone.begin(), gone.end());
    std::erase_if(instances, [&](const std::unique_ptr<SEmitter>& instance) {
        return std::binary_search(gone.begin(), gone.end(), instance.get());
    });
}

void vk_PartSysImpl_Rnd::Process(const vk_FrameTime& frameTime) {
    if (paused) return;
    const float dt = frameTime.delta;
    // The birth budget is per step: at most maxParticles births in one Process call, on top of the
    // live limit.
    stepBudget = maxParticles;
    // Removal runs before pending instances join active, so an instance started last step gets at
    // least one step before it can be judged done, even if it starts stopped.
    RemoveFinishedInstances();
    // Instances started during the previous step join the walk now.
    active.insert(active.end(), pending.begin(), pending.end());
    pending.clear();
    CountLiveParticles();
    const bool wrapSnapshots = KeepsWrapSnapshots();
    // New instances go to `pending`, so `active` keeps its length during the walk.
    for (size_t i = 0; i < active.size(); ++i) {
        SEmitter& emitter = *active[i];
        StepEmitter(emitter, dt);
        StepParticles(emitter, dt);
        // A looping emitter that ran ahead and wrapped in this step.
        if (wrapSnapshots && emitter.loop && emitter.preprocess_time > 0.0f && emitter.age >= emitter.lifetime &&
            emitter.cycleTime < dt)
            KeepWrapSnapshot(emitter);
    }
    totalTime += dt;
}

void vk_PartSysImpl_Rnd::KeepWrapSnapshot(SEmitter& emitter) {
    // Each wrap replaces the emitter's earlier snapshot: restoring them in
    // order would leave the last one's values anyway, and the list stays bounded.
    auto same = std::find_if(snapshots.begin(), snapshots.end(),
                             [&](const SSnapshot& snapshot) { return snapshot.emitter == &emitter; });
    // The snapshots together keep no more particles than the system may have.
    const SSnapshot* replaced = same != snapshots.end() ? &*same : nullptr;
    // Counts what the snapshots would hold with this one taken, leaving out the snapshot it
    // replaces. With a limit of 100, others holding 60 and this emitter 50, the total of 110 is
    // over the limit and nothing is kept.
    size_t kept = emitter.particles.size();
    for (const SSnapshot& snapshot : snapshots) kept += &snapshot == replaced ? 0 : snapshot.particles.size();
    if (kept > maxParticles) {
        ReportParticleLimit();
        return;
    }
    TakeSnapshot(replaced ? *same : snapshots.emplace_back(), emitter, true);
}

void vk_PartSysImpl_Rnd::StepEmitter(SEmitter& e, float dt) {
    if (!playing || !e.running) return;
    // Every draw below comes from the one system source in a fixed order, so reordering them
    // changes which value each quantity gets.
    vk_ParticleRandom& rnd = random;
    bool wrap = false;
    e.age += dt;
    e.cycleTime += dt;
    // A non-looping emitter clamps at its lifetime and stops running, but still finishes this
    // step's movement and emission. A looping one lets age grow past lifetime, and only cycleTime
    // wraps.
    if (e.age >= e.lifetime) {
        if (!e.loop) {
            e.age = e.lifetime;
            e.running = false;
        } else if (e.cycleTime >= e.lifetime) {
            e.cycleTime -= e.lifetime;
            wrap = true;
        }
    }
    // Past the first cycle of a looping emitter, k exceeds 1, and only curves marked loop fold it
    // back. With lifetime 0, k is not finite; the isfinite check below stops emission before it
    // starts.
    const float k = e.age / e.lifetime;

    SVec base;
    // Instances start from their particle or their placed point, templates from the system's
    // position.
    if (!e.GetLinkPos(base)) base = position;
    const float px = base.x + e.pos_x.Value(k);
    const float py = base.y + e.pos_y.Value(k);

    // a and b are drawn once and added to both axes, so that shared variation moves x and y
    // together.
    const float a = rnd.R(e.delta_emitter_speed);
    const float b = rnd.R(e.delta_emitter_acceleration);
    // Speed uses pathSpeed from before this step's acceleration is added, so acceleration first
    // shows in the next step.
    float sx = e.pathSpeed.x + e.emitter_speed_x.Value(k);
    sx += rnd.R(e.emitter_speed_x.delta) + a;
    float ax = e.emitter_acceleration_x.Value(k);
    ax += rnd.R(e.emitter_acceleration_x.delta) + b;
    e.pathSpeed.x += ax * dt;
    float sy = e.pathSpeed.y + e.emitter_speed_y.Value(k);
    sy += rnd.R(e.emitter_speed_y.delta) + a;
    float ay = e.emitter_acceleration_y.Value(k);
    ay += rnd.R(e.emitter_acceleration_y.delta) + b;
    e.pathSpeed.y += ay * dt;

    float d = e.pathDirection + e.emitter_direction.Value(k);
    d += rnd.R(e.emitter_direction.delta);
    // pathVelocity is a running sum: each step adds the current speed along direction d, with y
    // negated so a positive sine moves toward smaller y.
    e.pathVelocity.x += std::cos(d) * sx;
    e.pathVelocity.y += -(std::sin(d) * sy);
    float turn = e.emitter_torsion.Value(k);
    turn += rnd.R(e.emitter_torsion.delta);
    e.pathDirection += turn * dt;

    const float ex = px + e.pathVelocity.x * dt;
    const float ey = py + e.pathVelocity.y * dt;

    e.delayTime += dt;
    float wait = e.delay.Value(k);
    wait += rnd.R(e.delay.delta);
    // Emission waits until the accumulated time reaches this step's delay. A delay of 0.5 with dt
    // 0.2 skips two steps, emits on the third and carries 0.1 into the next wait. The path above
    // still advances while waiting.
    if (wait > e.delayTime) return;
    e.delayTime -= wait;

    float n = e.part_count.Value(k);
    if (n > 0.0f) {
        // One particle goes out at once on a wrap or when age equals dt, as on a first step from
        // 0; the other n-1 are spread over the life. With n 11, lifetime 2 and dt 0.1, the first
        // step gives 1 + 10*0.1/2 = 1.5: one particle, and 0.5 carried over.
        n = std::max(n - 1.0f, 0.0f);
        if (wrap || e.age == dt) e.emitCount = 1.0f;
    }
    const float variation = rnd.R(e.part_count.delta);
    e.emitCount += (n + variation) * dt / e.lifetime;
    // A lifetime of 0 (or an absurd count) makes a count that is no number:
    // nothing is emitted rather than without end.
    if (!std::isfinite(e.emitCount)) {
        e.emitCount = 0.0f;
        return;
    }
    if (e.emitCount < 1.0f) return;

    for (SEmitterLink& link : e.links) {
        // share sums the count of each emitting step. q is how far the rounded fraction * share is
        // ahead of links already fired or waiting, and only a positive gap adds to available.
        // Fraction 0.25, share 10, used 1 and available 0 give 3 - 1 - 0 = 2.
        link.share += e.emitCount;
        const int64_t q = vk_TruncateFloat(link.fraction * link.share + 0.5f) - link.used - link.available;
        if (q > 0) link.available = ClampToInt(int64_t{link.available} + q);
    }

    // Lifetime, direction and spread are read once per step and shared by every particle emitted
    // in it.
    const float L = e.part_lifetime.Value(k);
    const float D = e.direction.Value(k);
    const float S = e.spread.Value(k);
    while (e.emitCount >= 1.0f) {
        // Hitting either limit drops the rest of this step's count instead of carrying it over.
        if (stepBudget == 0 || liveParticles >= maxParticles) {
            ReportParticleLimit();
            e.emitCount = 0.0f;
            break;
        }
        --stepBudget;
        ++emitted;
        // Budget and emitted are counted before the empty-mask check, so an empty mask still uses
        // one budget unit on each step it tries.
        if (!e.mask.hasInside && e.mask.present && e.mask.texture) {
            e.emitCount = 0.0f;  // an empty mask emits nothing
            break;
        }
        // A particle the mask rejects still takes one from emitCount but is not counted as live.
        if (EmitParticle(e, k, ex, ey, L, D, S)) ++liveParticles;
        e.emitCount -= 1.0f;
    }
}

void vk_PartSysImpl_Rnd::ReportParticleLimit() {
    // The warning is logged once; nothing here clears particleLimitReported.
    if (!particleLimitReported)
        LogMessage("Warning: the particle system %s reached its limit of %u particles.", LogName().c_str(),
                   maxParticles);
    particleLimitReported = true;
}

bool vk_PartSysImpl_Rnd::MaskOffset(SEmitter& e, float& ox, float& oy) {
    SEmitterMask& mask = e.mask;
    ox = oy = 0.0f;
    // Without a picture, the mask adds no offset.
    if (!mask.texture) return true;
    const int64_t w = vk_TruncateFloat(mask.texture->width), h = vk_TruncateFloat(mask.texture->height);
    if (w <= 0 || h <= 0) return false;
    vk_DrawState state;
    state.frame = mask.frame_index;
    for (int32_t attempt = 0; attempt < maskTries; ++attempt) {
        // Samples a pixel relative to the picture's middle: for width 5, Next() % 5 gives 0 to 4,
        // and subtracting 2 gives -2 to 2. A hit is then scaled and turned by the mask's
        // transform.
        const float x = static_cast<float>(static_cast<int64_t>(random.Next() % static_cast<uint64_t>(w)) - w / 2);
        const float y = static_cast<float>(static_cast<int64_t>(random.Next() % static_cast<uint64_t>(h)) - h / 2);
        if (!mask.texture->HitTest(x, y, state)) continue;
        mask.Transform().TransformPoint(x, y, ox, oy);
        return true;
    }
    return false;  // a very sparse mask: this particle is not emitted
}

bool vk_PartSysImpl_Rnd::EmitParticle(SEmitter& e, float k, float ex, float ey, float L, float D, float S) {
    vk_ParticleRandom& rnd = random;
    SParticle p;
    p.life = L + rnd.R(e.part_lifetime.delta);
    p.direction = D + rnd.R(e.direction.delta);
    p.direction += rnd.U(S);
    // s is added to both speed axes, as g is to both accelerations and c below to both scales.
    const float s = rnd.R(e.delta_speed);
    p.rndSpeedX = rnd.R(e.speed_x.delta) + s;
    p.rndSpeedY = rnd.R(e.speed_y.delta) + s;
    const float g = rnd.R(e.delta_acceleration);
    p.rndAccX = rnd.R(e.acceleration_x.delta) + g;
    p.rndAccY = rnd.R(e.acceleration_y.delta) + g;
    p.rndGravity = rnd.R(e.gravity.delta);
    const float shift = rnd.R(e.delta_pos);

    if (e.mask.present) {
        float ox = 0.0f, oy = 0.0f;
        // A rejected mask sample returns before the later draws, so that particle consumes fewer
        // random values.
        if (!MaskOffset(e, ox, oy)) return false;
        const float jitterX = rnd.R(e.pos_x.delta);
        p.x = ex + jitterX + shift + ox;
        const float jitterY = rnd.R(e.pos_y.delta);
        p.y = ey + jitterY + shift + oy;
    } else {
        // The scope curves are the half-widths of a rectangle around the point.
        const float c = rnd.R(e.delta_scope);
        const float scopeDeltaX = rnd.R(e.scope_x.delta);
        const float scopeX = rnd.R(e.scope_x.Value(k));
        const float jitterX = rnd.R(e.pos_x.delta);
        // The delta_scope draw c is shared by both axes.
        p.x = ex + jitterX + shift + (scopeX + scopeDeltaX + c);
        const float scopeDeltaY = rnd.R(e.scope_y.delta);
        const float scopeY = rnd.R(e.scope_y.Value(k));
        const float jitterY = rnd.R(e.pos_y.delta);
        p.y = ey + jitterY + shift + (scopeY + scopeDeltaY + c);
    }

    p.rndTorsion = rnd.R(e.torsion.delta);
    const float c = rnd.R(e.delta_scale);
    p.rndScaleX = rnd.R(e.scale_x.delta) + c;
    p.rndScaleY = rnd.R(e.scale_y.delta) + c;
    p.rndAngle = rnd.R(e.angle.delta);
    p.rndRotateSpeed = rnd.R(e.rotate_speed.delta);
    p.rndAlpha = rnd.R(e.alpha.delta);
    p.rndRed = rnd.R(e.color_r.delta);
    p.rndGreen = rnd.R(e.color_g.delta);
    p.rndBlue = rnd.R(e.color_b.delta);
    e.particles.push_back(std::move(p));
    return true;
}

void vk_PartSysImpl_Rnd::StepParticles(SEmitter& e, float dt) {
    // f is the fractional part of the emitter's life position, the point reached in the current
    // cycle.
    const float k = e.age / e.lifetime;
    const float f = k - std::floor(k);
    // Removal keeps the order of the survivors: they are moved up over the dead.
    size_t kept = 0;
    // Particles step whether or not the emitter or the system is playing; only StepEmitter checks
    // those.
    for (size_t i = 0; i < e.particles.size(); ++i) {
        SParticle& p = e.particles[i];
        // Only a particle still at age 0 can start at f; all others add dt.
        if (p.age == 0.0f && e.running && (dt > f || (e.age == dt && f != dt)))
            p.age = f;
        else
            p.age += dt;
        // A particle at the end of its life gets one chance at its death links and is then dropped
        // by not being moved up.
        if (p.age >= p.life) {
            RunLinks(e, p, 1);
            continue;
        }
        // Links run before the motion, so an instance started now takes the particle's position
        // from the previous step.
        RunLinks(e, p, 0);
        const float q = p.age / p.life;
        const float vx = e.speed_x.Value(q) + p.rndSpeedX + p.driftX;
        p.driftX += (e.acceleration_x.Value(q) + p.rndAccX) * dt;
        const float vy = e.speed_y.Value(q) + p.rndSpeedY + p.driftY;
        p.driftY += (e.acceleration_y.Value(q) + p.rndAccY) * dt;
        // driftX, driftY and fallSpeed accumulate over the life; the speed on each axis is the
        // curve value plus the fixed offset plus the drift.
        p.x += std::cos(p.direction) * vx * dt;
        p.fallSpeed += (e.gravity.Value(q) + p.rndGravity) * dt;
        p.y += (p.fallSpeed - std::sin(p.direction) * vy) * dt;
        p.direction += (e.torsion.Value(q) + p.rndTorsion) * dt;
        p.scaleX = e.scale_x.Value(q) + p.rndScaleX;
        p.scaleY = e.scale_y.Value(q) + p.rndScaleY;
        p.spin += (e.rotate_speed.Value(q) + p.rndRotateSpeed) * dt;
        p.rotation = e.angle.Value(q) + p.rndAngle + p.spin;
        p.alpha = std::clamp(e.alpha.Value(q) + p.rndAlpha, 0.0f, 1.0f);
        p.red = std::clamp(e.color_r.Value(q) + p.rndRed, 0.0f, 1.0f);
        p.green = std::clamp(e.color_g.Value(q) + p.rndGreen, 0.0f, 1.0f);
        p.blue = std::clamp(e.color_b.Value(q) + p.rndBlue, 0.0f, 1.0f);
        // The anchor takes the new position each step, so instances following this particle move
        // with it; after death it keeps the last value.
        if (p.anchor) *p.anchor = {p.x, p.y};
        if (kept != i) e.particles[kept] = std::move(p);
        ++kept;
    }
    // Guards against underflow when liveParticles is below the dead count: 3 recorded live and 5
    // dead give 0.
    if (liveParticles >= e.particles.size() - kept)
        liveParticles -= static_cast<uint32_t>(e.particles.size() - kept);
    else
        liveParticles = 0;
    e.particles.resize(kept);
    // A burst that has died away gives its room back: every emitter keeping
    // the room of its busiest moment would add up without bound.
    if (e.particles.capacity() > 1024 && e.particles.size() < e.particles.capacity() / 4) e.particles.shrink_to_fit();
}

// ---- links ----------------------------------------------------------------------------------

void vk_PartSysImpl_Rnd::RunLinks(SEmitter& e, SParticle& p, int32_t situation) {
    // A particle makes its link choice only once. After that, a living particle only repeats its
    // chosen target once age reaches nextSpawn plus spawnPeriod.
    if (p.linked) {
        if (situation == 0 && p.spawnPeriod != 0.0f && p.spawnTarget && p.nextSpawn + p.spawnPeriod <= p.age) {
            p.nextSpawn += p.spawnPeriod;
            StartInstance(*p.spawnTarget, p);
        }
        return;
    }
    // candidate depends on available, which changes only when a link fires, so the count and the
    // search below see the same set.
    auto candidate = [&](const SEmitterLink& link) {
        return link.startup_mode == situation && link.available > 0 &&
               (situation != 0 || link.start_time * p.life <= p.age);
    };
    const auto count = static_cast<int64_t>(std::count_if(e.links.begin(), e.links.end(), candidate));
    if (count == 0) return;
    int64_t chosen = 0;
    if (count > 1) {
        const float r = static_cast<float>(random.Roll());
        const int64_t index = vk_TruncateFloat(r * static_cast<float>(count - 1) / 10000.0f + 0.5f);
        // The rounded roll is clamped, so any roll outside the range still picks the first or last
        // candidate.
        chosen = std::clamp<int64_t>(index, 0, count - 1);
    }
    auto picked = std::find_if(e.links.begin(), e.links.end(), [&](const SEmitterLink& link) {
        // chosen counts down on candidates only, so find_if stops at the chosen-th of them in list
        // order.
        return candidate(link) && chosen-- == 0;
    });
    SEmitterLink& link = *picked;
    SEmitter* target = FindTemplate(link.id, link.name);
    // A missing or non-playing target leaves the particle unlinked and available untouched, so it
    // can try again on later steps.
    if (!target || !target->playing) return;
    p.linked = true;
    if (situation == 0) {
        // Only a link for the living situation sets up repeats, in fractions of the particle's
        // life. start_time 0.2 and period_time 0.1 with life 5 give the first repeat at age 1.5.
        p.nextSpawn = link.start_time * p.life;
        p.spawnPeriod = link.period_time * p.life;
        p.spawnTarget = target;
    }
    StartInstance(*target, p);
    link.available -= 1;
    link.used = ClampToInt(int64_t{link.used} + 1);
}

void vk_PartSysImpl_Rnd::StartInstance(SEmitter& target, SParticle& particle) {
    // Every owned instance counts toward the limit, running or not, until RemoveFinishedInstances
    // drops it.
    if (instances.size() >= maxInstances) {
        if (!instanceLimitReported)
            LogMessage("Warning: the particle system %s reached its limit of %zu emitters.", LogName().c_str(),
                       maxInstances);
        instanceLimitReported = true;
        return;
    }
    std::unique_ptr<SEmitter> instance = target.MakeInstanceCopy();
    instance->source = &target;
    instance->instance = true;
    // An instance of a template that is not playing starts stopped.
    instance->running = target.playing;
    if (target.pos_mode == 1) {
        // The instance follows the particle through an anchor both hold: the
        // particle list may move, and the anchor stays where the particle died.
        if (!particle.anchor) particle.anchor = std::make_shared<SAnchor>();
        *particle.anchor = {particle.x, particle.y};
        instance->linkAnchor = particle.anchor;
    } else {
        instance->spawnPos = {particle.x, particle.y};
        instance->placed = true;
    }
    // pending holds a raw pointer while instances owns the object; Process moves pending into
    // active at the start of the next step.
    pending.push_back(instance.get());
    instances.push_back(std::move(instance));
}
