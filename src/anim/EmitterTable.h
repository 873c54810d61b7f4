#pragma once
// The emitter-table particle system: an XML particle file of type "jan" whose
// emitters are flat tables of numbers. Each emitter makes bursts of particles
// at random intervals; particles start from randomised values and change by
// rates per frame of 1/60 s, damped by factors raised to the frames elapsed,
// so a system looks the same whatever the real frame time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/ParticleSystem.h"
#include "render/Render.h"

class vk_PartSysImpl_Jan final : public vk_PartSysImpl {
public:
    // Plain values; times in seconds, angles in radians, colours in 0..1,
    // rates per frame of 1/60 s.
    struct Particle {
        float x = 0.0f, y = 0.0f;
        float sx = 0.0f, sy = 0.0f;
        float rot = 0.0f;  // as drawn
        float vx = 0.0f, vy = 0.0f;
        float grav = 0.0f;
        float sxSpeed = 0.0f, sySpeed = 0.0f;
        float grot = 0.0f, grotSpeed = 0.0f;
        float rotSpeed = 0.0f;
        float rot0 = 0.0f;  // own rotation
        float age = 0.0f;
        float lifetime = 0.0f;
        float alpha = 0.0f, alphaSpeed = 0.0f, alpha0 = 0.0f;
        float red = 0.0f, redSpeed = 0.0f;
        float green = 0.0f, greenSpeed = 0.0f;
        float blue = 0.0f, blueSpeed = 0.0f;
    };

    // One "emit" element, its attributes converted as they are read: frames
    // to seconds, degrees to radians, colours from 0..255 to 0..1.
    struct Emitter {
        std::vector<Particle> particles;  // live, in birth order
        std::shared_ptr<vk_Texture> texture;
        float timer = 0.0f;      // seconds to the next burst
        int32_t remaining = -1;  // bursts left; -1 unlimited

        float lifetime = 0.0f, lifetime_delta = 0.0f;
        float delay = 0.0f, delay_delta = 0.0f, delay_init = 0.0f;
        float born_count = 0.0f, born_count_delta = 0.0f;
        int32_t gflag = 0;   // 1: the velocity turns with the global rotation
        int32_t course = 0;  // 1: the particle faces along the global rotation
        bool free = false;   // particles stay in the parent's space
        float pos_x = 0.0f, pos_y = 0.0f, pos_x_delta = 0.0f, pos_y_delta = 0.0f;
        float speed_x = 0.0f, speed_y = 0.0f, speed_x_delta = 0.0f, speed_y_delta = 0.0f;
        float speed_xf = 0.0f, speed_yf = 0.0f;
        float grav = 0.0f, gravf = 0.0f;
        float grotate = 0.0f, grotate_delta = 0.0f, grotate_speed = 0.0f, grotate_speed_delta = 0.0f;
        float grotatef = 0.0f;
        int32_t scale_mode = 0;  // 1: one scale for both axes; 2: one speed variation for both
        float scale_x = 0.0f, scale_y = 0.0f, scale_x_delta = 0.0f, scale_y_delta = 0.0f;
        float scale_x_speed = 0.0f, scale_y_speed = 0.0f, scale_x_speed_delta = 0.0f, scale_y_speed_delta = 0.0f;
        float scale_xf = 0.0f, scale_yf = 0.0f;
        float rotate = 0.0f, rotate_delta = 0.0f, rotate_speed = 0.0f, rotate_speed_delta = 0.0f;
        float rotatef = 0.0f;
        float alpha = 0.0f, alpha_delta = 0.0f, alpha_speed = 0.0f, alpha_speed_delta = 0.0f;
        float alpha_peak = 0.0f;  // percent of the life; 0: alpha follows its rate
        int32_t alpha_mode = 0;   // 1: fade to 0 over the life; 2: fade to 1
        float color_r = 0.0f, color_r_delta = 0.0f, color_r_speed = 0.0f, color_r_speed_delta = 0.0f;
        float color_g = 0.0f, color_g_delta = 0.0f, color_g_speed = 0.0f, color_g_speed_delta = 0.0f;
        float color_b = 0.0f, color_b_delta = 0.0f, color_b_speed = 0.0f, color_b_speed_delta = 0.0f;
        int32_t preproc = 0;  // steps run ahead at the start; the first emitter's counts
        int32_t autooff = -1;  // bursts; -1 or 0 unlimited
        int32_t blend = 0;
        std::string res;  // texture path as written
    };

    // Against files that ask for absurd counts: one system keeps at most this
    // many particles alive (a burst beyond it makes what fits), runs ahead by
    // at most this many steps, and stops running ahead after this many
    // particle updates, so that loading stays short. Each bound is reported
    // once per system.
    static constexpr uint32_t maxParticles = 100000;
    static constexpr int32_t maxPreprocSteps = 600;  // 102 s of simulated time
    static constexpr uint64_t maxPreprocUpdates = 10000000;
    // The step of running ahead: about ten frames.
    static constexpr float preprocStep = 0.17f;

    vk_PartSysImpl_Jan();
    ~vk_PartSysImpl_Jan() override;

    // There is no binary form.
    bool LoadBinary(vk_BinaryDocument&) override { return false; }
    // Every "emit" child becomes an emitter; then the system starts.
    void LoadXml(const tinyxml2::XMLElement& ps) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Process(const vk_FrameTime& frameTime) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    // Begins again from each emitter's "delay_init", after running ahead by
    // the first emitter's "preproc" steps.
    void Start() override;
    // Ends the bursts; with `clear` every particle goes too.
    void Stop(bool clear) override;
    uint32_t GetParticleCount() const override;

    const std::vector<Emitter>& GetEmitters() const { return emitters; }

private:
    // The name the system's log lines give it.
    std::string LogName() const;
    void ReadEmitter(const tinyxml2::XMLElement& element, Emitter& e);
    // One warning per system, for the first problem of the file.
    void ReportBadAttribute(const char* format, const char* attribute);
    // Bursts of one step; false when the emitter has used all its bursts.
    bool Burst(Emitter& e, float dt);
    // `masked`: born at a point of the mask object's picture; `freeX`,
    // `freeY`: the owner's place, for free emitters without a mask.
    void MakeParticle(Emitter& e, bool masked, float freeX, float freeY);
    void StepParticles(Emitter& e, float dt);
    void DrawEmitter(vk_Render& render, const vk_DrawState& state, const Emitter& e);

    std::vector<Emitter> emitters;
    vk_VertexList vertices;  // reused for drawing
    bool badAttributeReported = false;
    bool particleLimitReported = false;
    bool notFiniteReported = false;
    bool preprocLimitReported = false;
};
