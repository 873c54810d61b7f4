// 10,000 sprites of one texture at distinct positions under one parent: the
// CPU cost per object of the process pass, the synthetic pointer move and the
// draw pass on the recording device, the memory per sprite, and the cost of
// one "ObjSet" from Lua against a plain Lua function call (the floor).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "assets/FileManager.h"
#include "foundation/Mediator.h"
#include "render/GeneratedTexture.h"
#include "render/RecordingDevice.h"
#include "render/Render.h"
#include "scene/ObjectFactory.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "engine/EngineScriptApi.h"
#include "script/ScriptHost.h"
#include "support/RatioReporter.h"

namespace {

constexpr int spriteCount = 10000;

// The engine singletons a scene of sprites needs, without a window.
struct World {
    vk_Mediator mediator;
    vk_RecordingDevice device;
    vk_Scene scene;
    vk_ObjectFactory factory;
    vk_ScriptHost host;
    std::unique_ptr<vk_Render_Impl> render;
    // One 16 x 16 texture, filled in the constructor, is shared by every sprite.
    std::shared_ptr<vk_GeneratedTexture> texture = std::make_shared<vk_GeneratedTexture>();
    vk_Object* parent = nullptr;
    size_t bytesPerSprite = 0;

    // The device is set before the renderer is built on it, and the factory and script host are
    // registered before any object or Lua code is made.
    World() {
        SetGraphicsDevice(&device);
        render = std::make_unique<vk_Render_Impl>(device, nullptr);
        render->Init(1024, 768);
        const vk_Color white{1, 1, 1};
        texture->CreateFilled(16, 16, &white);
        RegisterSceneKinds(factory);
        RegisterEngineScriptApi(host);
        parent = scene.AddToOrigin(std::make_unique<vk_Object>("parent"));

        // mallinfo2().uordblks is glibc's count of heap bytes in use, so its growth over the loop,
        // truncated over 10000 sprites, is everything allocated per sprite: 5,200,000 bytes would
        // give 520.
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < spriteCount; ++i) {
            auto sprite = std::make_unique<vk_Sprite>();
            sprite->SetName("s" + std::to_string(i));
            sprite->SetTexture(texture);
            sprite->SetPosition(static_cast<float>((i * 37) % 1000), static_cast<float>((i * 53) % 750), 0.0f);
            parent->AddChild(std::move(sprite));
        }
        bytesPerSprite = (mallinfo2().uordblks - before) / spriteCount;
    }
    // The renderer goes first, while the device is still set; the other members then die in
    // reverse declaration order.
    ~World() {
        render.reset();
        SetGraphicsDevice(nullptr);
    }
};

// A function-local static is built on first use and kept until exit, so setup is never timed and
// every benchmark shares the same sprites, including changes an earlier one made.
World& TheWorld() {
    static World world;
    return world;
}

void NoteObjectCount(benchmark::State& state) {
    state.counters["objects"] = spriteCount;
}

void ProcessPass(benchmark::State& state) {
    World& world = TheWorld();
    const vk_FrameTime frame{0.016f, 0.016f, 0.0f};
    for (auto _ : state) world.scene.ProcessScene(frame);
    NoteObjectCount(state);
}

void PointerMove(benchmark::State& state) {
    World& world = TheWorld();
    vk_InputEvent move;
    move.kind = vk_InputKind::Move;
    move.code = vk_mouseCode;
    float x = 0;
    for (auto _ : state) {
        move.x = x;
        move.y = 300;
        // x steps 0 to 1001 and then wraps to 0, as the reset waits until x exceeds 1000; with y
        // fixed at 300 the pointer sweeps one row.
        x = x > 1000 ? 0 : x + 1;
        world.scene.HandleInput(move);
    }
    NoteObjectCount(state);
}

void DrawPass(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        world.render->BeginFrame();
        world.render->BeginDraw();
        world.scene.Draw(*world.render);
        world.render->EndDraw();
        world.render->EndFrame();
        // Clearing the recorded lists keeps each iteration from adding to the last one's.
        world.device.submissions.clear();
        world.device.operations.clear();
    }
    NoteObjectCount(state);
}

// A thousand calls of `public.Set(i)` from Lua, as the module `name` defines it.
void ThousandLuaCalls(benchmark::State& state, const char* moduleSource, const std::string& name) {
    World& world = TheWorld();
    world.host.CompileModule(moduleSource, name);
    // The module name prefixes the call: for "benchset" the source is "for i = 1, 1000 do
    // benchset.Set(i) end".
    const vk_DataScriptFunction call = world.host.MakeFunction("for i = 1, 1000 do " + name + ".Set(i) end");
    for (auto _ : state) world.host.Execute(call, vk_DataArray());
    state.counters["calls"] = 1000;
}

void LuaObjSet(benchmark::State& state) {
    // 's42' names one of the sprites World made, so each call reaches a real object.
    ThousandLuaCalls(state, "function public.Set(i) ObjSet('s42', {pos_x = i}) end", "benchset");
}

// One "ObjMultiSet" of 5,000 pairs, as a game moving its sprites each frame calls it.
constexpr int multiSetCount = 5000;
void LuaMultiSet(benchmark::State& state) {
    World& world = TheWorld();
    // moves is built once when the module compiles, so the timed Move() only passes it; 's0' to
    // 's4999' are the first 5000 sprites, and the sprite named with i - 1 gets pos_x = pos_y = i,
    // the same values on every call.
    world.host.CompileModule("local moves = {}\n"
                             "for i = 1, " + std::to_string(multiSetCount) +
                                 " do moves[i] = {'s' .. (i - 1), {pos_x = i, pos_y = i}} end\n"
                                 "function public.Move() ObjMultiSet(moves) end",
                             "benchmulti");
    const vk_DataScriptFunction call = world.host.MakeFunction("benchmulti.Move()");
    for (auto _ : state) world.host.Execute(call, vk_DataArray());
}

void LuaPlainCall(benchmark::State& state) {
    // A local table write with no engine call is the floor ObjSet is measured against.
    ThousandLuaCalls(state, "local t = {} function public.Set(i) t.pos_x = i end", "benchplain");
}

}  // namespace

BENCHMARK(ProcessPass)->Name("Scene/ProcessPass")->Unit(benchmark::kMicrosecond);
BENCHMARK(PointerMove)->Name("Scene/PointerMove")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawPass)->Name("Scene/DrawPass")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaObjSet)->Name("LuaCall/Varnok")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaPlainCall)->Name("LuaCall/PlainLua")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaMultiSet)->Name("MultiSet/Varnok")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int result = RunBenchmarks(argc, argv, reporter);
    if (result != 0) return result;
    std::printf("\n%d sprites under one parent, recording device\n", spriteCount);
    for (const char* pass : {"ProcessPass", "PointerMove", "DrawPass"})
        std::printf("%-14s %8.1f ns per object\n", pass, reporter.Seconds("Scene", pass) * 1e9 / spriteCount);
    // Returns the World the benchmarks used, building it first if none of them ran.
    std::printf("%-14s %8zu bytes per sprite (heap)\n", "memory", TheWorld().bytesPerSprite);
    const double objSet = reporter.Seconds("LuaCall", "Varnok") * 1e9 / 1000;
    const double plain = reporter.Seconds("LuaCall", "PlainLua") * 1e9 / 1000;
    std::printf("%-14s %8.1f ns per ObjSet from Lua, %.1f ns per plain Lua call: %.1fx the floor\n", "script",
                objSet, plain, plain > 0 ? objSet / plain : 0.0);
    std::printf("%-14s %8.1f ns per object in one ObjMultiSet of %d pairs\n", "multi-set",
                reporter.Seconds("MultiSet", "Varnok") * 1e9 / multiSetCount, multiSetCount);
    return 0;
}
