#pragma once
// The OpenGL the device draws with: 3.3 core through libepoxy on the desktop,
// OpenGL ES 3.0 (WebGL 2) in the browser. The device has one code path; what
// the two lack of each other is here: the shaders' version line, the context
// asked of SDL and the upload of pictures, whose bytes are B, G, R, A in
// memory (ES takes them only as R, G, B, A).

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#ifdef __EMSCRIPTEN__
inline constexpr const char* vk_glslVersion = "#version 300 es\nprecision highp float;\n";
inline constexpr const char* vk_glName = "WebGL 2";
#else
inline constexpr const char* vk_glslVersion = "#version 330 core\n";
inline constexpr const char* vk_glName = "OpenGL 3.3 core";
#endif

// Before the window is made: the context the device needs.
inline void vk_RequestGlContext() {
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
}

// Presentation waits for the display's refresh; a driver that refuses simply
// does not wait. In a browser the page's animation frames are the refresh.
inline void vk_GlWaitForRefresh() {
#ifndef __EMSCRIPTEN__
    SDL_GL_SetSwapInterval(1);
#endif
}

// With the context current: whether it is the one asked for.
inline bool vk_GlContextUsable() {
#ifdef __EMSCRIPTEN__
    return true;  // the browser makes a WebGL 2 context or none at all
#else
    return epoxy_is_desktop_gl() && epoxy_gl_version() >= 33;
#endif
}

// Writes w x h pixels (B, G, R, A bytes, rows `pitch` bytes apart) into the
// bound texture at its top-left corner; with null pixels, gives the whole
// texture storage of that size instead. The rows are copied once at most: in
// the browser into R, G, B, A order, on the desktop only when their pitch is
// no whole number of pixels.
inline void vk_GlUploadBgra(int32_t w, int32_t h, const uint8_t* pixels, int32_t pitch, bool allocate) {
    std::vector<uint8_t> copy;
#ifdef __EMSCRIPTEN__
    const GLenum format = GL_RGBA;
    if (pixels) {
        copy.resize(static_cast<size_t>(w) * h * 4);
        uint8_t* out = copy.data();
        for (int32_t row = 0; row < h; ++row) {
            const uint8_t* in = pixels + static_cast<size_t>(row) * pitch;
            for (int32_t x = 0; x < w; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
    }
    const bool rowLength = false;
#else
    const GLenum format = GL_BGRA;
    const bool rowLength = pixels && pitch % 4 == 0 && pitch != w * 4;
    if (pixels && pitch % 4 != 0) {
        copy.resize(static_cast<size_t>(w) * h * 4);
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(copy.data() + static_cast<size_t>(row) * w * 4, pixels + static_cast<size_t>(row) * pitch,
                        static_cast<size_t>(w) * 4);
    }
    if (rowLength) glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
#endif
    const void* data = copy.empty() ? static_cast<const void*>(pixels) : copy.data();
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
    if (rowLength) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
