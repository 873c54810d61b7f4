#pragma once
// Writers of the animation files the engine reads: the frame texture (an
// atlas cutting frames out of page pictures), the frame animation (named
// functions of frame indices into one frame texture) and the vector-style
// animation (a timeline of placed pictures with 2D matrices) and the complex
// animation (a tree of sub-objects moved by keyframed lines). Each takes a
// plain description and answers the XML text, so that the art tool, the
// tests and anyone making content write the same files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "varnok-art/ParticleFiles.h"

// ---------------------------------------------------------------------------
// Frame texture

struct vk_FrameTextureFrame {
    std::string texture;  // the page picture, relative to the atlas's folder, without ".png"
    int left = 0;         // the frame's top-left pixel in its page
    int top = 0;
    int width = 0;
    int height = 0;
    int x = 0;  // the anchor, from the frame's top-left corner: it lands on the object's origin
    int y = 0;
    std::optional<int> alias;  // another frame number that shows this frame
};

struct vk_FrameTextureDescription {
    std::vector<vk_FrameTextureFrame> frames;
};

std::string vk_FrameTextureXml(const vk_FrameTextureDescription& description);

// ---------------------------------------------------------------------------
// Frame animation

struct vk_FrameAnimFunction {
    std::string name;
    int frametime = 100;  // milliseconds per frame
    bool loop = false;
    bool alpha = false;  // cross-fade into the next frame
    std::vector<int> frames;
};

struct vk_FrameAnimDescription {
    // The frame texture, relative to the animation's folder, without ".xml".
    std::string frameTexture;
    std::vector<vk_FrameAnimFunction> functions;
};

std::string vk_FrameAnimationXml(const vk_FrameAnimDescription& description);

// ---------------------------------------------------------------------------
// Vector-style animation

// What one appearance of a picture shows. The matrix is a row-vector 2D
// affine map: a point (x, y) of the picture, measured from its top-left
// corner, lands on (x * m00 + y * m10 + pos_x, x * m01 + y * m11 + pos_y).
struct vk_FlashState {
    float alp = 1.0f;
    float m00 = 1.0f;
    float m10 = 0.0f;
    float m01 = 0.0f;
    float m11 = 1.0f;
    float pos_x = 0.0f;
    float pos_y = 0.0f;
    float color_r = 1.0f;
    float color_g = 1.0f;
    float color_b = 1.0f;
    int frame = 0;
    int blendmode = 0;

    // The state turned clockwise on screen by `angle` radians (y points down)
    // about `pivot` of the picture, with that point placed at (x, y).
    static vk_FlashState Turned(float angle, float pivotX, float pivotY, float x, float y);
};

// The number attributes of a state as the file names them (frame and blend
// mode, whole numbers, aside), in file order.
struct vk_FlashStateField {
    const char* name;
    float vk_FlashState::*member;
};
inline constexpr vk_FlashStateField vk_flashStateFields[] = {
    {"alp", &vk_FlashState::alp},         {"m00", &vk_FlashState::m00},         {"m10", &vk_FlashState::m10},
    {"m01", &vk_FlashState::m01},         {"m11", &vk_FlashState::m11},         {"pos_x", &vk_FlashState::pos_x},
    {"pos_y", &vk_FlashState::pos_y},     {"color_r", &vk_FlashState::color_r}, {"color_g", &vk_FlashState::color_g},
    {"color_b", &vk_FlashState::color_b}};

struct vk_FlashObject {
    std::string res;               // relative to the animation's folder, without extension
    std::string type = "texture";  // "texture" or "frametexture"
    float w = 0.0f;                // the picture's size
    float h = 0.0f;
    std::string id;  // the name "AnimAttachChildToObj" gives
};

struct vk_FlashPlacement {
    int object = 0;  // index into the objects
    vk_FlashState state;
};

struct vk_FlashAnimDescription {
    float fps = 12.0f;
    int loop = 1;  // loops only when 1
    std::optional<int> loopFrame;
    vk_FlashState global;  // applied on top of every appearance
    std::vector<vk_FlashObject> objects;
    // Each frame lists its appearances, later ones drawn on top.
    std::vector<std::vector<vk_FlashPlacement>> frames;
};

// Every appearance carries its full state here; the file lists only what
// differs from the same picture's previous appearance (the engine carries the
// rest over), and the root only what differs from the identity.
std::string vk_FlashAnimationXml(const vk_FlashAnimDescription& description);

// ---------------------------------------------------------------------------
// Complex animation: a tree of sub-objects posed by named functions of
// keyframed lines. Angles are radians, alpha and colours 0 to 1. A sub-object
// that no line of the playing function addresses is not drawn, nor are its
// children, so a function gives every object it shows at least one line.

struct vk_ComplexKey {
    float t = 0.0f;
    float v = 0.0f;
    int i = 0;  // how the segment from this key to the next moves: 0 linear, 1 ease in, 2 ease out, 3 both
};

struct vk_ComplexLine {
    std::string tp;  // "pos_x", "pos_y", "scale_x", "scale_y", "angle", "alpha", "color_r", ..., "frame"
    std::vector<vk_ComplexKey> keys;
    bool loop = false;  // starts again from key `loopFrame` when the function runs past its last key
    int loopFrame = 0;
};

struct vk_ComplexObject {
    std::string name;  // the functions address the object by it; a scene child of this name replaces its picture
    std::string res;   // the picture, relative to the animation's folder, without extension
    float pos_x = 0.0f, pos_y = 0.0f;          // from the parent's origin (the animation's for top-level objects)
    float pos_z = 0.0f;                        // orders the top-level objects, lower drawn first
    float drawoff_x = 0.0f, drawoff_y = 0.0f;  // the picture's middle from the object's origin, its pivot
    int blendmode = 0;
    bool particles = false;                  // carries a particle system; its emitters come from the functions
    bool particlesFree = false;              // particles stay where they were born
    std::vector<vk_ComplexObject> children;  // drawn over their parent, moving with it
};

struct vk_ComplexFunctionObject {
    std::string name;
    std::vector<vk_ComplexLine> lines;
    // The particle system's emitters while this function plays, running from
    // key `particlesFromKey` of the object's lines on.
    std::optional<vk_RndSystemDescription> particles;
    int particlesFromKey = 0;
};

struct vk_ComplexFunction {
    std::string name;
    bool loop = false;
    std::vector<vk_ComplexFunctionObject> objects;
};

struct vk_ComplexAnimDescription {
    std::vector<vk_ComplexObject> objects;
    std::vector<vk_ComplexFunction> functions;
};

std::string vk_ComplexAnimationXml(const vk_ComplexAnimDescription& description);
