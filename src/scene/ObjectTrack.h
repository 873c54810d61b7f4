#pragma once
// Property animation: a curve of keys (time, ease, up to three values) and the
// track that applies it to one property of an object every frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Data.h"

enum vk_TrackType : int32_t {
    vk_TrackPosX = 0,
    vk_TrackPosY = 1,
    vk_TrackUnused = 2,
    vk_TrackPosXY = 3,
    vk_TrackScaleX = 4,
    vk_TrackScaleY = 5,
    vk_TrackScaleXY = 6,
    vk_TrackAngle = 7,
    vk_TrackAlpha = 8,
    vk_TrackRed = 9,
    vk_TrackGreen = 10,
    vk_TrackBlue = 11,
    vk_TrackRGB = 12,
    vk_TrackProperty = 13,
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
    vk_TrackType type = vk_TrackPosX;
    std::string property;  // the property name of a vk_TrackProperty track
    vk_DataScriptFunction callback;
    bool relative = false;
    std::unique_ptr<vk_TrackCurve> curve;
};

// Numbers per key of a track type: time, ease code and the values.
int32_t vk_TrackNumbersPerKey(int32_t type);
// The track type of a property name given to scripts (vk_TrackProperty for other names).
vk_TrackType vk_TrackTypeOfName(const std::string& name);
