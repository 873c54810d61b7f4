// Animation files over arbitrary bytes, loaded, played and drawn the way a
// scene shows them: loading never fails hard, any function, frame index,
// frame rate or placement plays and draws, script calls in and out of range
// are harmless, and a child carried by a picture may leave at any time. The
// targets built from this file start from the seeds of one reader each
// (frame animations, vector-style timelines, complex animations in XML and
// as binary ".anm" files, the bytes then written with that extension).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/Animation.h"
#include "scene/Sprite.h"
#include "FuzzSupport.h"
#include "SceneFuzz.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* animationName = "assets/fuzz/anim";
#ifndef VARNOK_FUZZ_ANIMATION_EXTENSION
#define VARNOK_FUZZ_ANIMATION_EXTENSION ".xml"
#endif

// A private game folder with the pictures files may name: "page" as a plain
// picture and "atlas" as an atlas of two frames of it.
void EnterFolder() {
    const fs::path folder = MakePrivateFolder();
    fs::create_directories(folder / "assets" / "fuzz");
    WriteTestPage(folder / "assets" / "fuzz" / "page.png", false);
    std::ofstream(folder / "assets" / "fuzz" / "atlas.xml")
        << "<frametexture><frame texture=\"page\" widht=\"4\" height=\"4\"/>"
           "<frame texture=\"page\" left=\"4\" widht=\"4\" height=\"8\"/></frametexture>";
    fs::current_path(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietStandardOutput();
    EnterFolder();
    SceneFuzzRig::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SceneFuzzRig& rig = SceneFuzzRig::Get();
    std::ofstream(std::string(animationName) + VARNOK_FUZZ_ANIMATION_EXTENSION, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    auto made = std::make_unique<vk_Animation>("fuzzanim");
    made->AddChild(std::make_unique<vk_Sprite>("rider"));
    made->SetRes(animationName);
    auto* animation = static_cast<vk_Animation*>(rig.GetScene().GetOrigin().AddChild(std::move(made)));
    // Functions the seeds name, and one no file has.
    for (const char* function : {"burn", "DoAnim", ""}) {
        animation->Play(function, {});
        if (vk_AnimImpl* impl = animation->GetImpl()) {
            impl->AttachChildToObj("rider", "0");
            impl->AttachChildToObj("rider", "sail");
        }
        for (float seconds : {0.0f, 0.016f, 0.3f, 2.0f, 0.016f}) {
            rig.Step(seconds);
            rig.DrawAndCheck();
        }
    }
    for (int32_t frame : {-1, 0, 1, 1000}) {
        vk_DataTable properties;
        properties.SetValue("frame", frame);
        animation->SetProperties(properties);
        rig.Step(0.1f);
        rig.DrawAndCheck();
        if (frame == 1) animation->RemoveChildByName("rider", false);  // the rider leaves mid-play
    }
    if (vk_AnimImpl* impl = animation->GetImpl()) {
        impl->Pause(true);
        impl->Pause(false);
        impl->Stop();
    }
    rig.DrawAndCheck();
    rig.GetScene().GetOrigin().DeleteChildren();
    return 0;
}
