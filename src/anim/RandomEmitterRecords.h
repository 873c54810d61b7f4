#pragma once
// The records of a random-emitter particle file: curves and their keys,
// emitters with their links and masks, and the particles they make. Each
// reads itself from the binary form (the field ids are given beside the
// members) and the emitter from its XML element too.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/Serialization.h"
#include "foundation/Matrix.h"
#include "render/Texture.h"

namespace tinyxml2 {
class XMLElement;
}
class vk_PartSysImpl_Rnd;
class SEmitter;

// A float as a whole number the way a cast truncates it, but defined for
// every value: NaN is 0 and values beyond the range stop near its ends.
int64_t vk_TruncateFloat(float value);

struct SVec {
    float x = 0.0f;
    float y = 0.0f;
};

// A control point of a key as the binary form stores it: id 1 `t`, id 2 `v` (f32).
class DSParticlePointMarkerBuf : public vk_DataSerializationObjectImpl<DSParticlePointMarkerBuf> {
public:
    DSParticlePointMarkerBuf();

    float t = 0.0f;
    float v = 0.0f;
};

// One key of a curve: its time and value, and the forward and backward
// control values of the cubic between keys (the control times take no part).
// Binary: id 1 `t`, id 2 `v` (f32), id 3 forward and id 4 backward control;
// a control that is not in the file is the key itself.
class SPoint : public vk_DataSerializationObjectImpl<SPoint> {
public:
    SPoint();

    void BeforeChildLoad(uint8_t id, vk_DataSerializationObject& child) override;
    void EndLoad() override;

    float t = 0.0f;
    float v = 0.0f;
    float mf_v = 0.0f;
    float mf_t = 0.0f;
    float mb_v = 0.0f;
    float mb_t = 0.0f;

    // As read from a binary file.
    DSParticlePointMarkerBuf forward;
    DSParticlePointMarkerBuf backward;
    bool forwardRead = false;
    bool backwardRead = false;
};

// A curve over a time (the emitter's life, or the particle's, as 0 to 1).
// Binary: id 3 the keys (list, 1-byte count), id 1 `delta` (f32), id 2 `loop` (u8).
class SParam : public vk_DataSerializationObjectImpl<SParam> {
public:
    SParam();

    // A curve of a binary file always has a key: `defaultValue` when it came without.
    void EndLoad() override;
    // 0 without keys; the one key's value; otherwise the cubic between the
    // last key at or before `x` and the next (0 before the first key, the last
    // value after the last). A looping curve repeats over its last key's time.
    float Value(float x) const;

    std::vector<SPoint> points;
    float delta = 0.0f;  // the random variation
    bool loop = false;
    bool single = false;
    float defaultValue = 0.0f;

    uint8_t loopRead = 0;
};

// A chance for a particle to start an instance of another emitter.
// Binary: id 1 target id (u16), 2 `fraction`, 3 `start_time`, 4 `period_time`
// (f32), 5 `startup_mode` (u8).
class SEmitterLink : public vk_DataSerializationObjectImpl<SEmitterLink> {
public:
    SEmitterLink();

    void EndLoad() override;

    int32_t id = -1;
    std::string name;
    float fraction = 0.0f;
    float start_time = 0.0f;   // part of the particle's life
    float period_time = 0.0f;  // part of the particle's life
    int32_t startup_mode = 0;  // 0 while the particle lives, 1 when it dies
    float share = 0.0f;
    int32_t used = 0;
    int32_t available = 0;

    uint16_t idRead = 65535;
    uint8_t modeRead = 0;
};

// A picture whose opaque pixels are the emission points of an emitter.
// Binary: id 1 picture (u16 entry of the system's names), 2 `frame_index`
// (u16), 3 `angle`, 4 `scale_x`, 5 `scale_y` (f32), 6 `blendmode` (u8).
class SEmitterMask : public vk_DataSerializationObjectImpl<SEmitterMask> {
public:
    SEmitterMask();

    void EndLoad() override;
    // Scale by `scale_x`, `scale_y`, then turn by `angle`.
    const vk_Matrix& Transform();

    bool present = false;
    std::string res;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float angle = 0.0f;
    int32_t blendmode = 0;
    int32_t frame_index = 0;
    std::shared_ptr<vk_Texture> texture;
    // Whether the loaded picture has an opaque point at all (known on activation).
    bool hasInside = true;

    uint16_t resRead = 0;
    uint16_t frameRead = 0;
    uint8_t blendRead = 0;

private:
    bool dirty = true;
    vk_Matrix transform;
};

// Where a particle that instances follow is: the particle writes it every
// step, and it keeps the last place after the particle died.
struct SAnchor {
    float x = 0.0f;
    float y = 0.0f;
};

struct SParticle {
    float age = 0.0f;
    float life = 0.0f;
    float direction = 0.0f;  // radians
    float fallSpeed = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    float spin = 0.0f;
    float driftX = 0.0f;
    float driftY = 0.0f;
    float alpha = 1.0f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    // Random offsets fixed at birth.
    float rndSpeedX = 0.0f, rndSpeedY = 0.0f;
    float rndAccX = 0.0f, rndAccY = 0.0f;
    float rndGravity = 0.0f;
    float rndTorsion = 0.0f;
    float rndScaleX = 0.0f, rndScaleY = 0.0f;
    float rndAngle = 0.0f;
    float rndRotateSpeed = 0.0f;
    float rndAlpha = 0.0f;
    float rndRed = 0.0f, rndGreen = 0.0f, rndBlue = 0.0f;
    // The link that fired for this particle.
    bool linked = false;
    float nextSpawn = 0.0f;
    float spawnPeriod = 0.0f;
    SEmitter* spawnTarget = nullptr;  // a template of the same system
    // Made when an instance that follows the particle is started from it.
    std::shared_ptr<SAnchor> anchor;
};

// An emitter: a template of the file, or an instance started at a particle.
// Binary field ids are given with each member.
class SEmitter : public vk_DataSerializationObjectImpl<SEmitter> {
public:
    SEmitter();

    // Names from the system's name table, and a key for every curve that has none.
    void EndLoad() override;
    // The "emit" element of an XML file; old files count particles per second.
    void LoadXml(const tinyxml2::XMLElement& emit, bool oldFormat);

    // The curves in file order; `curves[i]` of `SEmitter::Curves()` pairs with them.
    struct CurveInfo {
        const char* name;
        SParam SEmitter::*member;
        uint8_t id;
        float fallback;  // the value of a binary curve without keys
    };
    static const std::vector<CurveInfo>& Curves();

    // Copies everything but the particles and the place that instances follow.
    std::unique_ptr<SEmitter> MakeInstanceCopy();
    // The point an instance is placed at; false for a template.
    bool GetLinkPos(SVec& out) const;
    // Link counters, particles and path state back to nothing.
    void ClearRun();

    int32_t id = -1;                       // 1, u16
    std::string name;
    int32_t level = 0;                     // 3, u8
    int32_t frame_index = 0;               // 5, u16
    std::string res;                       // 4, u16 entry of the system's names
    float lifetime = 0.0f;                 // 6
    float preprocess_time = 0.0f;          // 9
    bool playing = false;                  // 7, u8
    bool loop = false;                     // 8, u8
    SParam pos_x, pos_y;                   // 31, 32
    float delta_pos = 0.0f;                // 21
    SParam emitter_speed_x, emitter_speed_y;  // 33, 34
    float delta_emitter_speed = 0.0f;      // 26
    SParam emitter_acceleration_x, emitter_acceleration_y;  // 35, 36
    float delta_emitter_acceleration = 0.0f;                 // 27
    SParam emitter_direction, emitter_torsion;               // 37, 38
    SParam scope_x, scope_y;               // 39, 40
    float delta_scope = 0.0f;              // 22
    SParam direction, spread, part_count, part_lifetime, torsion, delay;  // 41 to 46
    SParam speed_x, speed_y;               // 51, 52
    float delta_speed = 0.0f;              // 23
    SParam acceleration_x, acceleration_y;  // 53, 54
    float delta_acceleration = 0.0f;       // 24
    SParam gravity, scale_x, scale_y;      // 55, 56, 57
    float delta_scale = 0.0f;              // 25
    SParam angle, rotate_speed, alpha, color_r, color_g, color_b;  // 58 to 63
    int32_t blendmode = 0;                 // 10, u8
    std::vector<SEmitterLink> links;       // 71, list with a 1-byte count
    SEmitterMask mask;                     // 72
    int32_t pos_mode = 0;                  // 2, u8: 1 = an instance follows its particle

    // Run-time state.
    std::shared_ptr<SAnchor> linkAnchor;  // pos_mode 1 instances: the particle they follow
    bool placed = false;                  // pos_mode 0 instances: placed at `spawnPos`
    SVec spawnPos;
    float age = 0.0f;
    float delayTime = 0.0f;
    float emitCount = 0.0f;
    bool running = false;
    SEmitter* source = nullptr;  // an instance's template; for a linked template, the template linking it
    bool instance = false;
    SVec pathVelocity;
    SVec pathSpeed;
    float pathDirection = 0.0f;
    std::vector<SParticle> particles;
    float cycleTime = 0.0f;
    std::shared_ptr<vk_Texture> texture;
    vk_PartSysImpl_Rnd* system = nullptr;

    // As read from a binary file.
    uint16_t idRead = 65535;
    uint8_t levelRead = 0;
    uint16_t frameRead = 0;
    uint16_t resRead = 0;
    uint8_t playingRead = 0;
    uint8_t loopRead = 0;
    uint8_t blendRead = 0;
    uint8_t posModeRead = 0;
};
