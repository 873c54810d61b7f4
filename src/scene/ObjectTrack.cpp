/*
 * Builds curves from flat float lists, evaluates them with easing, and keeps an object's track
 * list. A curve sets `ended` on reaching its last key and only Settle clears it, so Settle must
 * follow evaluation for each end callback to be posted once; `finished` is what gets a track
 * dropped.
 */
#include "scene/ObjectTrack.h"

#include <cmath>

#include "foundation/ScriptHostInterface.h"

namespace {
// Curves are evaluated with this single-precision constant, not with the
// float nearest to pi: the eased values depend on it.
constexpr float pi = 3.141592f;

// Accepts 1, 2 or 3 when within 0.0001 of that integer; any other code, such as 1.5 or 4, becomes
// linear (0).
int32_t EaseCode(float code) {
    for (int32_t ease = 1; ease <= 3; ++ease)
        if (std::fabs(code - static_cast<float>(ease)) < 0.0001f) return ease;
    return 0;
}
}  // namespace

// Each curve maps 0 to 0 and 1 to 1; at f = 0.5, case 1 gives about 0.29, case 2 about 0.71 and
// case 3 gives 0.5.
float vk_Ease(int32_t ease, float f) {
    switch (ease) {
        case 1: return std::sin(f * pi / 2.0f - pi / 2.0f) + 1.0f;
        case 2: return std::sin(f * pi / 2.0f);
        case 3: return (std::sin(f * pi - pi / 2.0f) + 1.0f) / 2.0f;
        default: return f;
    }
}

vk_TrackCurve::vk_TrackCurve(bool isLooped, int32_t componentCount, const float* numbers, int32_t count)
    : looped(isLooped), components(componentCount) {
    const int32_t perKey = components + 2;
    // Whole keys only: with two components and count 9, perKey is 4, giving 2 keys and ignoring
    // the last number.
    keyCount = perKey > 0 && count > 0 ? count / perKey : 0;
    // Without whole keys, or with 1 to 3 components not met, the curve keeps no keys and starts
    // finished, so Evaluate leaves its outputs alone.
    if (!numbers || keyCount == 0 || components < 1 || components > 3) {
        keyCount = 0;
        finished = true;
        return;
    }
    keys.resize(static_cast<size_t>(keyCount));
    for (int32_t k = 0; k < keyCount; ++k) {
        const float* key = numbers + static_cast<ptrdiff_t>(k) * perKey;
        keys[static_cast<size_t>(k)].time = key[0];
        keys[static_cast<size_t>(k)].ease = EaseCode(key[1]);
        for (int32_t c = 0; c < components; ++c) keys[static_cast<size_t>(k)].values[c] = key[2 + c];
    }
    time = 0.0f;
    finished = false;
    ended = false;
}

void vk_TrackCurve::Evaluate(float dt, float out[3]) {
    if (keys.empty() || finished) return;
    time += dt;
    const float t = time;
    size_t i = 0;
    // Takes the last key in list order whose time is at most t; before the first key's time, i
    // stays 0.
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].time <= t) i = k;
    // On the last key its values are written exactly; a looped curve restarts at 0 and sets
    // `ended` again on every lap.
    if (i + 1 == keys.size()) {
        for (int32_t c = 0; c < components; ++c) out[c] = keys[i].values[c];
        if (looped)
            time = 0.0f;
        else
            finished = true;
        ended = true;
        return;
    }
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    const float span = b.time - a.time;
    // Keys at 0 and 2 with t = 0.5 give f = 0.25, so a linear segment lands a quarter of the way;
    // the later key's code picks the ease, and equal key times give f = 1.
    const float f = span != 0.0f ? (t - a.time) / span : 1.0f;
    const float e = vk_Ease(b.ease, f);
    for (int32_t c = 0; c < components; ++c) out[c] = a.values[c] + (b.values[c] - a.values[c]) * e;
}

int32_t vk_TrackNumbersPerKey(vk_TrackType type) {
    switch (type) {
        case vk_TrackType::PosXY:
        case vk_TrackType::ScaleXY: return 4;
        case vk_TrackType::RGB: return 5;
        default: return 3;
    }
}

vk_TrackType vk_TrackTypeOfName(const std::string& name) {
    static const struct {
        const char* name;
        vk_TrackType type;
    } names[] = {{"pos_x", vk_TrackType::PosX},       {"pos_y", vk_TrackType::PosY},
                 {"pos_xy", vk_TrackType::PosXY},     {"scale_x", vk_TrackType::ScaleX},
                 {"scale_y", vk_TrackType::ScaleY},   {"scale_xy", vk_TrackType::ScaleXY},
                 {"ang", vk_TrackType::Angle},        {"alp", vk_TrackType::Alpha},
                 {"color_r", vk_TrackType::Red},      {"color_g", vk_TrackType::Green},
                 {"color_b", vk_TrackType::Blue},     {"color_rgb", vk_TrackType::RGB}};
    for (const auto& entry : names)
        if (name == entry.name) return entry.type;
    return vk_TrackType::Property;
}

// ---- the list ---------------------------------------------------------------

void vk_TrackList::Add(std::unique_ptr<vk_ObjectTrack> track) {
    // Stop removes only the first match, so if every track is added here each type, or each
    // property name for Property tracks, has at most one track.
    Stop(track->type, track->property);
    tracks.push_back(std::move(track));
}

bool vk_TrackList::Stop(vk_TrackType type, const std::string& property) {
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        if ((*it)->type != type || (type == vk_TrackType::Property && (*it)->property != property)) continue;
        tracks.erase(it);
        return true;
    }
    return false;
}

bool vk_TrackList::Settle(const std::string& sender) {
    bool dropped = false;
    for (size_t i = 0; i < tracks.size();) {
        vk_ObjectTrack& track = *tracks[i];
        // The callback is posted before a finished track is dropped, and `ended` is cleared first
        // so a looped track's callback goes once per lap.
        if (track.curve->ended) {
            track.curve->ended = false;
            if (vk_ScriptHostInterface* host = GetScriptHost()) host->Run(track.callback, sender, true);
        }
        if (track.curve->finished) {
            tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
        } else {
            ++i;
        }
    }
    return dropped;
}
