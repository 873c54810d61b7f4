#pragma once
// What the targets that play scene objects share: the engine parts a scene
// needs (file manager, resource cache, a renderer on a recording device, the
// scene), alive for the whole run, a time step, and a drawn frame checked for
// indices past the vertices the device was given (and, when asked, for
// vertices that are not finite numbers).

#include <cmath>
#include <cstdlib>

#include "assets/FileManager.h"
#include "render/RecordingDevice.h"
#include "render/Render.h"
#include "render/ResourceCache.h"
#include "scene/Scene.h"

class SceneFuzzRig {
public:
    // Made once, in LLVMFuzzerInitialize after the working folder is entered;
    // the process ends without tearing it down.
    static SceneFuzzRig& Get() {
        static SceneFuzzRig rig;
        return rig;
    }

    vk_Scene& GetScene() { return scene; }

    void Step(float seconds) { scene.ProcessScene({seconds, seconds, 0.0f}); }

    // With `finite`, a vertex position or texture coordinate that is not a
    // finite number fails too.
    void DrawAndCheck(bool finite = false) {
        device.submissions.clear();
        render.BeginDraw();
        scene.Draw(render);
        render.EndDraw();
        for (const vk_RecordingDevice::Submission& submission : device.submissions) {
            for (uint16_t index : submission.indices)
                if (index >= submission.vertices.size()) std::abort();
            if (!finite) continue;
            for (const vk_DeviceVertex& v : submission.vertices)
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v))
                    std::abort();
        }
    }

private:
    SceneFuzzRig() : render(device, nullptr) {
        SetGraphicsDevice(&device);
        render.Init(1024, 768);
    }

    vk_FileManager files;
    vk_ResourceCache cache;
    vk_RecordingDevice device;
    vk_Render_Impl render;
    vk_Scene scene;
};
