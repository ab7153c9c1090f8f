/*
 * Builds a complete shader text by stripping any version header from the source and joining the
 * target's own header, the caller's defines and the remaining body.
 */
#include "platform/render/shader_source.h"

namespace engine {

std::string ShaderSourceFor(GlslTarget target, std::string_view source, std::string_view defines) {
    std::string_view body = source;
    // Drop an existing #version line (and anything before it) so exactly one header remains.
    size_t v = body.find("#version");
    if (v != std::string_view::npos) {
        size_t eol = body.find('\n', v);
        // A `#version` line with no newline after it leaves an empty body.
        body = eol == std::string_view::npos ? std::string_view{} : body.substr(eol + 1);
    }
    std::string out;
    if (target == GlslTarget::Es300) {
        out =
            "#version 300 es\n"
            "precision highp float;\n"
            "precision highp int;\n"
            "precision mediump sampler2D;\n"
            "precision mediump sampler2DShadow;\n";
    } else {
        out = "#version 330 core\n";
    }
    // The defines come after the header because GLSL allows no directive ahead of `#version`.
    out += defines;
    out += body;
    return out;
}

}  // namespace engine
