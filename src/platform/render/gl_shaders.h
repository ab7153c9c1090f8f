// Internal: the GLSL sources of the GL backend (written as 330 core, kept ES 3.00-compatible).
#pragma once

namespace engine::glsl {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::glsl
