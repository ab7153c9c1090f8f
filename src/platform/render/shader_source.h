// GLSL is written once as "#version 330 core" with only features GLSL ES 3.00 also has; this
// swaps the header for the phone's GLES 3.0 (adding the precision statements ES requires).
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class GlslTarget { Desktop330, Es300 };

// `defines` (e.g. "#define TEXTURED\n") go right after the header.
std::string ShaderSourceFor(GlslTarget target, std::string_view source, std::string_view defines = {});

}  // namespace engine
