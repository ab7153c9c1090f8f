// Lighting model: half-Lambert key light (soft terminator), a sky/ground hemisphere ambient and a
// little rim light, evaluated per vertex (the meshes are smooth low-poly shapes, and software
// rasterisers pay dearly per pixel); per pixel only the shadow, the texture and the gamma step
// remain. Shadows are two bilinear comparison taps (soft PCF) of a depth map with normal-offset
// bias. UI and sprites blend in gamma space, as authored.
#include "platform/render/gl_shaders.h"

namespace engine::glsl {

const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
uniform vec4 uBaseColor;
uniform float uUnlit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPos;
out vec3 vAmbient;
out vec3 vDirect;
out float vAlpha;
out vec2 vUv;
out vec4 vShadow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Cofactor matrix: the inverse-transpose up to scale, right for non-uniform scales.
    vec3 c0 = aModel0.xyz, c1 = aModel1.xyz, c2 = aModel2.xyz;
    vec3 n = normalize(cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y + cross(c0, c1) * aNormal.z);
    vec3 albedo = uBaseColor.rgb * aTint.rgb * aTint.rgb;
    vAlpha = uBaseColor.a * aTint.a;
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    if (uUnlit > 0.5) {
        vAmbient = albedo;
        vDirect = vec3(0.0);
        vShadow = vec4(0.5, 0.5, 0.0, 0.0);
    } else {
        float ndl = dot(n, uLightDir);
        float wrap = clamp(ndl * 0.5 + 0.5, 0.0, 1.0);
        wrap *= wrap;
        vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
        vec3 v = normalize(uCameraPos - world.xyz);
        float rim = 1.0 - max(dot(n, v), 0.0);
        rim = rim * rim * rim * 0.3;
        vAmbient = albedo * ambient + uSky * rim * (0.35 + 0.65 * wrap);
        vDirect = albedo * uLightColor * wrap;
        vec4 ls = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
        // w carries how much the shadow map applies: faces turned from the light are dim from
        // the wrap term already, and testing them would only add acne.
        vShadow = vec4(ls.xyz * 0.5 + 0.5, smoothstep(0.0, 0.2, ndl));
    }
    gl_Position = uViewProj * world;
}
)";

// Colours are handled in a gamma-2 approximation of linear space (square in, square root out),
// which keeps the per-pixel cost low enough for software rasterisers.
const char* const kLitFragment = R"(#version 330 core
in vec3 vAmbient;
in vec3 vDirect;
in float vAlpha;
in vec2 vUv;
in vec4 vShadow;
uniform vec3 uEmissive;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
#ifdef PAINTED
uniform vec3 uPaintBase;
#endif
#ifdef SHADOWED
uniform sampler2DShadow uShadowMap;
#endif
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = vDirect;
    float a = vAlpha;
#ifdef SHADOWED
    vec3 p = vShadow.xyz;
    if (vShadow.w > 0.0 && p.z < 1.0 && all(greaterThan(p.xy, vec2(0.0))) && all(lessThan(p.xy, vec2(1.0)))) {
        vec2 o = uShadowTexel * 0.6;
        float s = texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z));
        s += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z));
        c *= 1.0 - uShadowStrength * vShadow.w * (1.0 - s * 0.5);
    }
#endif
    c += vAmbient;
#ifdef TEXTURED
    vec4 t = texture(uTexture, vUv);
#ifdef PAINTED
    // The paint layer over the surface's own colour (both squared into linear light).
    c *= mix(uPaintBase, t.rgb * t.rgb, t.a);
#else
    c *= t.rgb * t.rgb;
    a *= t.a;
#endif
#endif
    oColor = vec4(sqrt(c + uEmissive), a);
}
)";

// Renders depth as seen from the light. The attribute locations match those in kLitVertex, so one
// vertex setup can serve both programs; a location moved in one has to move in the other. Both
// passes also need the same uLightViewProj, because kLitFragment compares its own light-space
// depth with the depth stored from here. Positions go in without uNormalOffset: only the receiving
// side is pushed out along its normal, which opens the gap that keeps a surface from shadowing
// itself.
const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

// The body is empty because the rasteriser writes depth from gl_Position without help and no
// colour is wanted. No texture is read either, so a caster throws the shadow of its full geometry,
// whatever the alpha of its texture.
const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

// There is no model matrix, so the caller has to place, turn and size the quad corners in world
// space beforehand. vUv goes through unflipped, unlike the 1 - v in kLitVertex, so v = 0 addresses
// the first row of the uploaded texture. Location 1 holds the uv here but the normal in the lit
// program, so the two need separate vertex layouts.
const char* const kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Tint and texel are multiplied as stored, with none of the squaring and square root of
// kLitFragment: a tint of 0.5 on a texel of 0.8 comes out as 0.4. Alpha is multiplied the same
// way, and rgb is not scaled by it here.
const char* const kSpriteFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vColor * texture(uTexture, vUv);
}
)";

// Positions share the units of uViewport, with the origin at the top left and y down: in an 800 by
// 600 viewport (0, 0) lands on clip (-1, 1) and (400, 150) on (0, 0.5). Depth is fixed at 0, so it
// cannot order overlapping quads. aFill must be equal on all corners of a quad, since it is
// interpolated and kUiFragment tests it against thresholds halfway between the type numbers. For
// example, type 4 with origin 0, clockwise and amount 0.5 starts straight up from the bottom-left
// corner and keeps the 45 degrees next to the left edge.
const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aFill;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vFill;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vFill = aFill;
    gl_Position = vec4(aPosition.x / uViewport.x * 2.0 - 1.0, 1.0 - aPosition.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

// vFill: type (0 none, 1 horizontal, 2 vertical, 3 radial, 4 radial 90, 5 radial 180), amount,
// origin, clockwise. Radial sweeps are measured in the quad's unit square, y up.
const char* const kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vFill;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    if (vFill.x > 0.5) {
        float amount = vFill.y;
        float origin = vFill.z;
        if (vFill.x < 1.5) {
            float t = origin < 0.5 ? vLocal.x : 1.0 - vLocal.x;
            if (t > amount) discard;
        } else if (vFill.x < 2.5) {
            float t = origin < 0.5 ? 1.0 - vLocal.y : vLocal.y;
            if (t > amount) discard;
        } else {
            const float kHalfPi = 1.5707963;
            int o = int(origin + 0.5);
            bool clockwise = vFill.w > 0.5;
            vec2 pivot = vec2(0.5);
            float range = 6.2831853;
            float start = float(o - 1) * kHalfPi;  // full turn: bottom, right, top, left
            if (vFill.x > 3.5) {
                // About a corner (BL, TL, TR, BR) or an edge's middle (bottom, left, top, right):
                // the sweep covers `range` on either side of the direction into the quad.
                bool corner = vFill.x < 4.5;
                float normal;
                if (corner) {
                    pivot = o == 0 ? vec2(0.0, 0.0) : (o == 1 ? vec2(0.0, 1.0) : (o == 2 ? vec2(1.0) : vec2(1.0, 0.0)));
                    normal = o == 0 ? 0.5 * kHalfPi : (o == 1 ? -0.5 * kHalfPi : (o == 2 ? -1.5 * kHalfPi : 1.5 * kHalfPi));
                    range = kHalfPi;
                } else {
                    pivot = o == 0 ? vec2(0.5, 0.0) : (o == 1 ? vec2(0.0, 0.5) : (o == 2 ? vec2(0.5, 1.0) : vec2(1.0, 0.5)));
                    normal = o == 0 ? kHalfPi : (o == 1 ? 0.0 : (o == 2 ? -kHalfPi : 2.0 * kHalfPi));
                    range = 2.0 * kHalfPi;
                }
                start = normal + (clockwise ? 0.5 : -0.5) * range;
            }
            vec2 d = vec2(vLocal.x, 1.0 - vLocal.y) - pivot;
            float a = atan(d.y, d.x) - start;
            if (clockwise) a = -a;
            a = mod(a, 6.2831853);
            if (a > amount * range) discard;
        }
    }
    oColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace engine::glsl
