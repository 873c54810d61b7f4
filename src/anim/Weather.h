#pragma once
// The weather particle system: an XML particle file of type "atm" that makes
// rain or snow. Particles live in a 3D box around a virtual camera's view
// volume, pushed by gravity, a constant wind and random gusts, slowed by air
// drag and scattered sideways; they fade in and out over their life, near the
// floor and at the near and far ends of the view, and are drawn through a
// perspective projection: snow as sprites, rain as streaks from each drop to
// where it will be a moment later.
//
// Screen points are kept in the owner's space, centred on its origin, with
// 768 pixels to one unit of the projection; the renderer applies the owner's
// matrix once, to drops and streak tails alike. A file whose camera cannot
// project (near plane not in front, far plane not beyond it, an empty visible
// area) or that holds a value that is not a finite number is reported once
// and neither simulates nor draws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/ParticleSystem.h"
#include "render/Render.h"

class vk_Texture;

class vk_PartSysImpl_Atm final : public vk_PartSysImpl {
public:
    struct Vector {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    // What the file's first "emit" element says; an attribute it lacks (or a
    // file without one) keeps the default.
    struct Settings {
        std::string res;  // texture path as written
        Vector camPos;
        float camAngX = 0.0f;  // pitch, radians
        float camAngY = 0.0f;  // yaw, radians
        float camAngZ = 0.0f;  // read, not used: the camera never rolls
        float nearZ = 1.0f;
        float farZ = 10.0f;
        float scrClipSizeX = 0.0f;  // the visible area in pixels
        float scrClipSizeY = 0.0f;
        float floorClip = 2.2f;  // y grows downwards: drops below this vanish
        float particleInvMass = 100.0f;
        float dencity = 1.0f;  // particles per unit of volume per second
        float deviation = 0.3f;
        float particleLifeTime = 20.0f;
        float particleScale = 0.0f;  // sprite scale at unit distance
        int32_t type = 1;            // 1 rain (streaks); anything else snow (sprites)
        float rainLengthFactor = 4.0f;  // streak length in sixtieths of a second of motion
        float fastStart = 0.0f;         // steps run ahead on activation
        Vector gravityForce{0.0f, 9.8f, 0.0f};
        Vector windForce;
        float airCounterforce = 0.05f;
        float randWindMinForce = 0.0f;
        float randWindMaxForce = 10.0f;
        float randWindMinWaitTime = 0.0f;
        float randWindMaxWaitTime = 10.0f;
    };

    struct Particle {
        Vector position;
        Vector velocity;
        float lifeAlpha = 0.0f;
        float edgeFade = 1.0f;
        float age = 0.0f;  // seconds
        bool dead = false;
        // Set by the projection: the screen point (owner space), its depth
        // 0 (near) to 1 (far), and for rain the same for the streak's tail.
        float screenX = 0.0f, screenY = 0.0f, depth = 0.0f;
        float tailX = 0.0f, tailY = 0.0f, tailDepth = 0.0f;
        float scale = 0.0f;
        float tailScale = 0.0f;
    };

    // The view volume's bounding box in world space, where particles are born.
    struct Box {
        Vector min;
        Vector max;
    };

    // However dense the file's weather, one system keeps at most this many
    // particles, and one step makes at most `maxSpawnPerStep` of them; each
    // bound is reported once when it first holds a system back.
    static constexpr uint32_t maxParticles = 100000;
    static constexpr uint32_t maxSpawnPerStep = 10000;
    // "fast_start" runs at most this many steps of `fastStartStep` seconds.
    static constexpr int32_t maxFastStartSteps = 50;
    static constexpr float fastStartStep = 0.1f;
    // Gusts blow up over a time drawn from this range, in seconds.
    static constexpr float minBlowTime = 0.5f;
    static constexpr float maxBlowTime = 2.0f;

    vk_PartSysImpl_Atm();
    ~vk_PartSysImpl_Atm() override;

    // There is no binary form.
    bool LoadBinary(vk_BinaryDocument&) override { return false; }
    // Settings from the file, the camera from them, then Start.
    void LoadXml(const tinyxml2::XMLElement& ps) override;
    // Takes the texture and runs "fast_start" steps ahead.
    void OnActivate() override;
    void OnDeactivate() override;
    void Process(const vk_FrameTime& frameTime) override;
    void Draw(vk_Render& render, const vk_DrawState& state) override;
    // Nothing when not playing. Without `clear` the last frame stays on
    // screen, frozen; with it every particle goes.
    void Stop(bool clear) override;
    uint32_t GetParticleCount() const override { return static_cast<uint32_t>(particles.size()); }

    const Settings& GetSettings() const { return settings; }
    // False when the file's camera or values cannot be used: nothing runs.
    bool IsUsable() const { return usable; }
    // The camera's placement (rotation and position), its inverse the view,
    // and the perspective projection.
    const vk_Matrix& GetCameraMatrix() const { return camera; }
    const vk_Matrix& GetViewMatrix() const { return view; }
    const vk_Matrix& GetProjectionMatrix() const { return projection; }
    const Box& GetSpawnBox() const { return spawnBox; }
    bool IsRaining() const { return settings.type == 1; }
    // The gust now, and whether one is blowing up (else it is calm, and the
    // last gust's strength holds).
    const Vector& GetGust() const { return gust; }
    bool IsGustBlowing() const { return blowing; }
    // Sprite size in pixels and the texture-coordinate extent it uses.
    float GetSpriteWidth() const { return spriteWidth; }
    float GetSpriteHeight() const { return spriteHeight; }
    float GetUMax() const { return uMax; }
    float GetVMax() const { return vMax; }
    const std::vector<Particle>& GetParticles() const { return particles; }
    // Indices into GetParticles() of the particles the next Draw shows.
    const std::vector<uint32_t>& GetVisible() const { return visible; }

    // Adds a particle as spawning would, but at a chosen place with a chosen
    // velocity and age, for tests and tools that need a drop at a known
    // point. It moves, fades and shows from the next step on.
    void AddParticle(const Vector& position, const Vector& velocity, float age = 0.0f);

private:
    void ReadSettings(const tinyxml2::XMLElement* emit);
    // Empty when the settings can be used, else why not (for the log line).
    const char* Unusable() const;
    // The camera, view, projection and spawn box; false when they are not finite.
    bool PlaceCamera();
    void Step(float dt);
    void BlowGusts(float dt);
    void Move(float dt);
    void RemoveDead();
    void Spawn(float dt);
    void Project();
    // U(a, b): a uniform draw in [a, b).
    float Uniform(float a, float b);
    // A random unit vector in the plane through `through` with normal
    // `normal`; zero for a zero (or unusable) normal.
    Vector RandomPerpendicular(const Vector& normal, const Vector& through);
    // Once per system: the message for a bound that held it back.
    void Report(bool& said, const char* format, uint32_t limit);
    std::string LogName() const;

    Settings settings;
    bool usable = false;

    vk_Matrix camera;
    vk_Matrix view;
    vk_Matrix projection;
    Box spawnBox;

    // Gusts: calm (waiting `gustWait`) or blowing up from `gustStart` to
    // `gustTarget` over `gustBlowTime`.
    bool blowing = false;
    float gustTimer = 1.0f;
    float gustWait = 0.0f;
    float gustBlowTime = 0.0f;
    Vector gust;
    Vector gustStart;
    Vector gustTarget;

    std::shared_ptr<vk_Texture> texture;
    float spriteWidth = 10.0f;
    float spriteHeight = 10.0f;
    float uMax = 1.0f;
    float vMax = 1.0f;

    std::vector<Particle> particles;
    std::vector<uint32_t> visible;
    vk_VertexList vertices;  // reused for drawing
    bool toldParticleLimit = false;
    bool toldSpawnLimit = false;
};
