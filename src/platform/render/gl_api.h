// The OpenGL entry points the GL backend uses: OpenGL 3.3 core through libepoxy on the desktop,
// OpenGL ES 3.0 (WebGL 2) from the toolchain's own headers in the browser. What ES leaves out is
// named here once, so the backend's code stays one.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// Desktop-only: named so the one code path compiles, never passed where kTextureSwizzle is false.
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#else
#include <epoxy/gl.h>
#endif

#include "platform/render/shader_source.h"

namespace engine::gl {

#ifdef __EMSCRIPTEN__
// A multisampled ES framebuffer is always multisampled: nothing to switch on.
inline void EnableMultisampling() {}
// WebGL 2 has no texture swizzle: one-channel textures are uploaded with their colour spelled out.
constexpr bool kTextureSwizzle = false;
constexpr GlslTarget kShaderTarget = GlslTarget::Es300;
#else
inline void EnableMultisampling() { glEnable(GL_MULTISAMPLE); }
constexpr bool kTextureSwizzle = true;
constexpr GlslTarget kShaderTarget = GlslTarget::Desktop330;
#endif

}  // namespace engine::gl
