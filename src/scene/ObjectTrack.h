#pragma once
// Property animation: a curve of keys (time, ease, up to three values) and the
// track that applies it to one property of an object every frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Data.h"

// What a track animates. Scripts may name any number; one without a meaning
// here animates nothing.
enum class vk_TrackType : int32_t {
    PosX = 0,
    PosY = 1,
    Unused = 2,
    PosXY = 3,
    ScaleX = 4,
    ScaleY = 5,
    ScaleXY = 6,
    Angle = 7,
    Alpha = 8,
    Red = 9,
    Green = 10,
    Blue = 11,
    RGB = 12,
    Property = 13,  // a named property, set through the property table
};

class vk_TrackCurve {
public:
    struct Key {
        float time = 0.0f;
        float values[3] = {0.0f, 0.0f, 0.0f};
        int32_t ease = 0;  // 0 linear, 1 ease-in, 2 ease-out, 3 ease-in-out
    };

    // `numbers`: `count` floats, `components` + 2 per key (time, ease code,
    // values). A curve that cannot be made starts finished.
    vk_TrackCurve(bool isLooped, int32_t componentCount, const float* numbers, int32_t count);

    // Advances by dt and writes the values at the new time; nothing without
    // keys or when finished (the outputs keep what they held).
    void Evaluate(float dt, float out[3]);

    bool looped = false;
    int32_t keyCount = 0;
    int32_t components = 0;
    std::vector<Key> keys;
    float time = 0.0f;
    bool finished = true;
    bool ended = false;
};

// The ease factor for a segment fraction f.
float vk_Ease(int32_t ease, float f);

class vk_ObjectTrack {
public:
    vk_TrackType type = vk_TrackType::PosX;
    std::string property;  // the property name of a vk_TrackType::Property track
    vk_DataScriptFunction callback;
    bool relative = false;
    std::unique_ptr<vk_TrackCurve> curve;
};

// Numbers per key of a track type: time, ease code and the values.
int32_t vk_TrackNumbersPerKey(vk_TrackType type);
// The track type of a property name given to scripts (Property for other names).
vk_TrackType vk_TrackTypeOfName(const std::string& name);

// An object's tracks in list order.
class vk_TrackList {
public:
    // Appends the track after removing the first one of the same type (and,
    // for named properties, of the same name).
    void Add(std::unique_ptr<vk_ObjectTrack> track);
    // Removes the first track of the type (and, for named properties, of the
    // name) without calling its callback; false when there is none.
    bool Stop(vk_TrackType type, const std::string& property);
    // Advances every curve by `dt` in list order and hands each track with
    // its values to `apply`(track, values).
    template <typename Apply>
    void Evaluate(float dt, Apply&& apply) {
        // The length is read again at every step: `apply` sets properties.
        for (size_t i = 0; i < tracks.size(); ++i) {
            float out[3] = {0.0f, 0.0f, 0.0f};
            tracks[i]->curve->Evaluate(dt, out);
            apply(*tracks[i], out);
        }
    }
    // Posts the callback of every curve that reached its end, with `sender`,
    // and drops the finished tracks; true when any was dropped.
    bool Settle(const std::string& sender);
    void Clear() { tracks.clear(); }
    size_t Count() const { return tracks.size(); }

private:
    std::vector<std::unique_ptr<vk_ObjectTrack>> tracks;
};
