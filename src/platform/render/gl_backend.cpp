// OpenGL 3.3 core backend. One frame is: shadow depth pass, opaque meshes instanced per
// mesh+material (batches drawn nearest first so the depth test rejects hidden pixels before they
// are shaded), decals, transparent meshes back to front, billboards back to front, then the UI in
// submission order. All per-instance data goes into one buffer upload per frame; meshes outside
// the camera (or light) frustum are skipped, and shadows use coarse stand-in meshes where given.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/render_backend.h"
#include "platform/render/shader_source.h"

namespace engine {
namespace {

// A point p is on the inner side when Dot(n, p) + d is not negative.
struct Plane {
    Vec3 n;
    float d = 0;
};

// The six planes of a GL clip volume, normals pointing inwards.
void ExtractPlanes(const Mat4& m, Plane out[6]) {
    for (int i = 0; i < 6; ++i) {
        // Planes come in pairs per clip axis x, y, z: the even one is w + axis >= 0, the odd one w
        // - axis >= 0.
        int row = i / 2;
        float s = (i % 2 == 0) ? 1.0f : -1.0f;
        Vec3 n{m.at(3, 0) + s * m.at(row, 0), m.at(3, 1) + s * m.at(row, 1), m.at(3, 2) + s * m.at(row, 2)};
        float d = m.at(3, 3) + s * m.at(row, 3);
        float len = n.Length();
        // Normalising makes d a distance in world units, so it can be compared with a sphere's
        // radius. The test avoids dividing by zero for a degenerate matrix.
        if (len > 0) {
            n = n / len;
            d /= len;
        }
        out[i] = {n, d};
    }
}

// Errs towards drawing: a sphere is rejected only when it lies wholly outside one plane, so one
// near a corner of the frustum may pass without being seen.
bool SphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (Dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// The shaders' gamma-2 approximation of linear space.
float Linear(float c) { return std::max(0.0f, c) * std::max(0.0f, c); }

// Clamps first, so bright colours saturate at 255 instead of wrapping round; 0.5 becomes 128.
uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Coverage bytes as white luminance + alpha pairs, for GLs without texture swizzle.
std::vector<uint8_t> LuminanceAlpha(const uint8_t* coverage, size_t count) {
    // Filled with 255 so the luminance bytes are white already and only every second byte is
    // written: coverage 10, 20 becomes 255, 10, 255, 20.
    std::vector<uint8_t> out(count * 2, 255);
    for (size_t i = 0; i < count; ++i) out[i * 2 + 1] = coverage[i];
    return out;
}

// Uploaded as raw bytes, 80 per instance: four matrix columns for attributes 3 to 6 and the tint
// for attribute 7. A change of layout must be matched in BindMeshForBatch.
struct Instance {
    float model[16];
    float tint[4];
};

// Corner of a decal or billboard quad, already in world space; the colour travels as four
// normalised bytes.
struct SpriteVertex {
    float x, y, z, u, v;
    uint8_t rgba[4];
};

// Corner of a UI quad in play-area pixels. lx and ly run 0..1 across the quad whatever its texture
// rectangle or rotation is, and fill holds type, amount, origin and direction, repeated at each
// corner.
struct UiVertex {
    float x, y, u, v;
    uint8_t rgba[4];
    float lx, ly;
    float fill[4];
};

// A run of neighbouring entries in the instance buffer drawn by one call. meshGpu is a key into
// meshes_, whereas textureGpu is the GL texture name itself. The material pointer leads into the
// frame's resource tables, so batches are good only within one Render.
struct Batch {
    uint32_t meshGpu = 0;
    const MaterialDef* material = nullptr;
    uint32_t textureGpu = 0;  // 0 = untextured program
    int firstInstance = 0, count = 0;
    float depth = 0;  // nearest instance, for front-to-back ordering
};

struct Program {
    GLuint id = 0;
    // Gives -1 for a uniform the linked program does not have, and GL ignores writes to -1.
    // Variants can therefore be set alike without asking which uniforms they kept.
    GLint Loc(const char* name) const { return glGetUniformLocation(id, name); }
};

// One compiled variant of the lit shader and its uniform locations.
struct LitProgram {
    Program p;
    GLint viewProj = -1, lightViewProj = -1, normalOffset = -1, baseColor = -1, emissive = -1, unlit = -1,
          shadowStrength = -1, shadowTexel = -1, lightDir = -1, lightColor = -1, sky = -1, ground = -1, cameraPos = -1,
          paintBase = -1;
    // Needs a linked program. The sampler units are fixed once here, since uniform values stay
    // with their program: 0 for the material's texture, 1 for the shadow map. The program is left
    // bound.
    void Cache() {
        paintBase = p.Loc("uPaintBase");
        viewProj = p.Loc("uViewProj");
        lightViewProj = p.Loc("uLightViewProj");
        normalOffset = p.Loc("uNormalOffset");
        baseColor = p.Loc("uBaseColor");
        emissive = p.Loc("uEmissive");
        unlit = p.Loc("uUnlit");
        shadowStrength = p.Loc("uShadowStrength");
        shadowTexel = p.Loc("uShadowTexel");
        lightDir = p.Loc("uLightDir");
        lightColor = p.Loc("uLightColor");
        sky = p.Loc("uSky");
        ground = p.Loc("uGround");
        cameraPos = p.Loc("uCameraPos");
        glUseProgram(p.id);
        glUniform1i(p.Loc("uTexture"), 0);
        glUniform1i(p.Loc("uShadowMap"), 1);
    }
};

class GlBackend final : public RenderBackend {
public:
    // The GL context must still be current. Deleting name 0 is a no-op in GL, so this also cleans
    // up after an Init that stopped halfway.
    ~GlBackend() override {
        for (auto& [id, m] : meshes_) FreeMesh(m);
        for (auto& [id, t] : textures_) glDeleteTextures(1, &t.tex);
        GLuint bufs[] = {instanceVbo_, spriteVbo_, uiVbo_, quadIbo_};
        glDeleteBuffers(4, bufs);
        GLuint vaos[] = {spriteVao_, uiVao_};
        glDeleteVertexArrays(2, vaos);
        glDeleteFramebuffers(1, &shadowFbo_);
        if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
        GLuint rbs[] = {sceneColor_, sceneDepth_};
        glDeleteRenderbuffers(2, rbs);
        glDeleteTextures(1, &shadowTex_);
        for (LitProgram& l : lit_) glDeleteProgram(l.p.id);
        for (Program* p : {&shadow_, &sprite_, &ui_}) glDeleteProgram(p->id);
    }

    // Needs a current GL context and must succeed before anything else is called. Shader failures
    // and a pending GL error are fatal and described in error; a shadow map that does not work
    // only turns shadows off.
    bool Init(const RenderDef& def, std::string& error) override {
        sceneScaleSetting_ = def.sceneScale;
        softwareGl_ = def.softwareGl;
        if (!Build(shadow_, glsl::kShadowVertex, glsl::kShadowFragment, "shadow", error) ||
            !Build(sprite_, glsl::kSpriteVertex, glsl::kSpriteFragment, "sprite", error) ||
            !Build(ui_, glsl::kUiVertex, glsl::kUiFragment, "ui", error))
            return false;
        CacheLocations();

        // A window framebuffer without depth (software GL) sends the scene through its own target.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint depthType = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &depthType);
        // The attachment query may raise an error on some drivers. It is drained here, because the
        // check at the end of Init would take it for a failed set-up.
        while (glGetError() != GL_NO_ERROR) {}
        windowDepth_ = depthType != GL_NONE;

        // Requests outside 128..4096 are pulled to the nearest end; 8192 gives 4096.
        shadowSize_ = std::clamp(def.shadowMapSize, 128, 4096);
        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        // 16 bits are millimetres over the light's depth range of a level, half the memory of 24.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns whether the reference depth passes instead of the
        // stored depth, and the linear filter can then blend neighbouring results into a softer
        // edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        // The target has depth only. Without switching off the colour buffers, desktop GL may
        // report the framebuffer as incomplete.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Must be decided before the lit programs are built, since shadowsUsable_ selects which
        // pair is made.
        if (!shadowOk) {
            log::Warning("Shadow map framebuffer is incomplete: drawing without shadows");
            shadowsUsable_ = false;
        }
        // The lit variants a frame will use are built now, so a driver that cannot compile them
        // says so at start-up; the other pair waits until a frame asks for it (every program
        // costs the driver memory, and software GL also compiles a pipeline per program).
        for (int v : {0, 1})
            if (!BuildLit(v + (shadowsUsable_ ? 2 : 0), error)) return false;

        glGenBuffers(1, &instanceVbo_);
        glGenBuffers(1, &quadIbo_);
        glGenBuffers(1, &spriteVbo_);
        glGenBuffers(1, &uiVbo_);
        glGenVertexArrays(1, &spriteVao_);
        glBindVertexArray(spriteVao_);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
        // The index buffer's binding is stored in the vertex array, while the vertex buffer is
        // captured by each attribute pointer call. Both quad vertex arrays share quadIbo_, so
        // refilling that buffer later serves both without setting them up again.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, x));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, u));
        glEnableVertexAttribArray(2);
        // GL_TRUE maps bytes 0..255 to 0..1 for the shader.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, rgba));
        glGenVertexArrays(1, &uiVao_);
        glBindVertexArray(uiVao_);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, x));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, u));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), (void*)offsetof(UiVertex, rgba));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, lx));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, fill));
        glBindVertexArray(0);
        // Room for 1024 quads to start with, so 6144 indices; DrawQuadRuns enlarges it when a
        // frame needs more.
        EnsureQuadIndices(1024);

        GLint samples = 0;
        // Asked while the window's framebuffer is bound, so it tells whether the window itself is
        // multisampled.
        glGetIntegerv(GL_SAMPLES, &samples);
        if (samples > 0) gl::EnableMultisampling();
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            error = "OpenGL error " + std::to_string(err) + " while setting up the renderer";
            return false;
        }
        return true;
    }

    bool IsHeadless() const override { return false; }

    // Uploads the vertices and indices once and records their layout in a vertex array. The
    // returned id is this backend's own key, not a GL name.
    uint32_t CreateMesh(const MeshData& mesh) override {
        GpuMesh m;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                     GL_STATIC_DRAW);
        // Instance attributes come from the shared per-frame buffer; pointers are set per batch.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // Five attributes, 3 to 7: the four columns of the model matrix and the tint. The divisor
        // of 1 advances them once per instance instead of once per vertex.
        for (int i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(GLuint(3 + i));
            glVertexAttribDivisor(GLuint(3 + i), 1);
        }
        glBindVertexArray(0);
        m.indexCount = GLsizei(mesh.indices.size());
        // Meshes and textures draw ids from the same counter, which starts at 1, so 0 is free to
        // mean none.
        uint32_t id = next_++;
        meshes_[id] = m;
        return id;
    }

    // Ids that are unknown or already destroyed are ignored.
    void DestroyMesh(uint32_t id) override {
        auto it = meshes_.find(id);
        if (it == meshes_.end()) return;
        FreeMesh(it->second);
        meshes_.erase(it);
    }

    // Uploads the first pixels, if given, and fixes filter and wrapping for the texture's life.
    // Non-empty pixels must hold width * height texels, one byte each for Alpha8 and four
    // otherwise.
    uint32_t CreateTexture(const TextureDef& def) override {
        GpuTexture t;
        t.mipmaps = def.mipmaps;
        glGenTextures(1, &t.tex);
        glBindTexture(GL_TEXTURE_2D, t.tex);
        // Rows are tightly packed. With GL's default alignment of 4, a one-byte texture 5 texels
        // wide would be read as if each row took 8 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        size_t bpp = def.format == TextureFormat::Alpha8 ? 1 : 4;
        std::vector<uint8_t> zeros;
        const uint8_t* pixels = def.pixels.data();
        // No pixels means a texture to be filled later through UpdateTexture; zeros make its
        // untouched parts transparent instead of undefined.
        if (def.pixels.empty()) {
            zeros.assign(size_t(def.width) * size_t(def.height) * bpp, 0);
            pixels = zeros.data();
        }
        if (def.format == TextureFormat::Alpha8 && gl::kTextureSwizzle) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, def.width, def.height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
            // Reads as white with the stored byte as alpha, so the shaders treat coverage textures
            // and colour textures the same way.
            GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else if (def.format == TextureFormat::Alpha8) {
            // No swizzle: white luminance with the coverage as alpha, two bytes a texel.
            std::vector<uint8_t> la = LuminanceAlpha(pixels, size_t(def.width) * size_t(def.height));
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, def.width, def.height, 0, GL_LUMINANCE_ALPHA,
                         GL_UNSIGNED_BYTE, la.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, def.width, def.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        }
        bool nearest = def.filter == TextureFilter::Nearest;
        // Mipmap filters are chosen only when the levels will exist; a texture without its levels
        // is incomplete under such a filter and does not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        def.mipmaps ? (nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR)
                                    : (nearest ? GL_NEAREST : GL_LINEAR));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        GLint wrap = def.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (def.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        uint32_t id = next_++;
        textures_[id] = t;
        return id;
    }

    // Replaces a w by h rectangle with tightly packed pixels. The format must be the one the
    // texture was created with, and unknown ids are ignored.
    void UpdateTexture(uint32_t id, TextureFormat format, int x, int y, int w, int h, const uint8_t* pixels) override {
        auto it = textures_.find(id);
        if (it == textures_.end()) return;
        glBindTexture(GL_TEXTURE_2D, it->second.tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (format == TextureFormat::Alpha8 && gl::kTextureSwizzle) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, pixels);
        } else if (format == TextureFormat::Alpha8) {
            std::vector<uint8_t> la = LuminanceAlpha(pixels, size_t(w) * size_t(h));
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
        } else glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // The smaller levels still show the old pixels until rebuilt. The whole chain is
        // regenerated on each call, so one larger update is cheaper than many small ones.
        if (it->second.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    }

    void DestroyTexture(uint32_t id) override {
        auto it = textures_.find(id);
        if (it == textures_.end()) return;
        glDeleteTextures(1, &it->second.tex);
        textures_.erase(it);
    }

    // Draws one frame. Everything is culled, sorted and uploaded first, then come the shadow map,
    // the scene into the window or a scaled target, and the UI at full size. The passes depend on
    // the GL state left by the one before, so check blending, depth writes and culling when moving
    // one.
    void Render(const DrawList& list, const ResourceTables& res, FrameStats& stats) override {
        stats.drawCalls = 0;
        PixelSize vp = list.viewport;
        // A minimised window has no area; nothing is drawn and only the draw call count has been
        // reset.
        if (vp.width <= 0 || vp.height <= 0) return;
        res_ = &res;
        // Has to follow res_, which TextureGpu reads, and precede the batches: this texture
        // replaces handles that do not resolve.
        whiteGpu_ = TextureGpu(res.white);
        const DirectionalLight& light = list.frame.light;
        bool shadows = light.shadows && shadowsUsable_;
        // Comes before the batches, which cull the shadow casters against this matrix.
        if (shadows) ComputeLightMatrix(list, light);

        BuildMeshBatches(list, shadows, stats);
        UploadInstances();

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // glClear obeys the depth mask, so depth writes must be on before the clears below.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        // Clockwise triangles are the front faces here; the culling in the shadow and mesh passes
        // relies on it.
        glFrontFace(GL_CW);

        // Binds its own framebuffer and viewport, so it runs before the window or scene target is
        // set up.
        if (shadows) ShadowPass(stats);

        // The play area in GL's window coordinates (y up); the window around it, when there is
        // any, is filled with the surround colour.
        PixelSize full = list.drawable.width > 0 ? list.drawable : vp;
        // Turns the distance from the top into one from the bottom: in a window 900 high, an area
        // 600 high starting 100 down begins at y = 900 - 100 - 600 = 200.
        const int ax = list.areaX, ay = full.height - list.areaY - vp.height;
        const bool inset = ax != 0 || ay != 0 || !(full == vp);
        // Clears the entire window, play area included; the scene then covers its own part.
        if (inset) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, full.width, full.height);
            const Color& sc = list.frame.surroundColor;
            glClearColor(sc.r, sc.g, sc.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }

        PixelSize sp = SceneSize(vp);
        // A window without depth forces the detour through the scene target even when the sizes
        // agree, because that target brings its own depth buffer.
        bool scaled = sp.width != vp.width || sp.height != vp.height || !windowDepth_;
        // When the target cannot be used, the scene goes straight to the window at full size, so
        // the size has to be reset as well.
        if (scaled && !BindSceneTarget(sp)) {
            scaled = false;
            sp = vp;
            if (!windowDepth_)
                log::WarningOnce("scene-no-depth", "No depth buffer for the scene: drawing without depth test");
        }
        if (!scaled) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (scaled) glViewport(0, 0, sp.width, sp.height);
        else glViewport(ax, ay, vp.width, vp.height);
        const Color& cc = list.frame.clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1.0f);
        // glClear ignores the viewport but respects the scissor. Without it this clear would paint
        // over the surround colour.
        if (inset && !scaled) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(ax, ay, vp.width, vp.height);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);

        // Sets the frame's camera and light on the lit programs, so it must come before either
        // call of DrawBatches.
        SetLitUniforms(list, shadows);
        DrawBatches(opaque_, shadows, stats);
        // Decals are tested against the depth the opaque meshes have just written, and go in
        // before transparent things so those blend over them.
        DrawDecals(list, stats);
        // Set after the decals, because DrawDecals leaves blending off and depth writes on.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by opaque ones but leave no depth, so they cannot
        // cut holes in one another.
        glDepthMask(GL_FALSE);
        DrawBatches(transparent_, shadows, stats);
        DrawBillboards(list, stats);
        if (scaled) {
            // Up to the window, then the UI at full size on top.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // Copies colour only and stretches it with linear filtering to the size of the play
            // area.
            glBlitFramebuffer(0, 0, sp.width, sp.height, ax, ay, ax + vp.width, ay + vp.height, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(ax, ay, vp.width, vp.height);
            ++stats.drawCalls;
        }
        // Goes after the copy, so text and icons stay sharp when the scene is drawn at a lower
        // resolution.
        DrawUi(list, stats);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        // Shadow batches are left out here, though their calls are counted in drawCalls.
        stats.meshBatches = int(opaque_.size() + transparent_.size());
    }

    // A positive setting is used as given; zero or less chooses automatically, shrinking only on
    // software GL. There 1920 by 1080 is 2.07 million pixels, so the scale is sqrt(1.2 / 2.07) =
    // 0.76 and the scene is 1460 by 821. The square root is needed because the scale applies to
    // both sides.
    PixelSize SceneSize(PixelSize vp) const {
        float scale = sceneScaleSetting_;
        if (scale <= 0) {
            const double budget = 1.2e6;
            double px = double(vp.width) * vp.height;
            scale = softwareGl_ && px > budget ? float(std::sqrt(budget / px)) : 1.f;
        }
        // The scene is not drawn larger than the play area, nor below a quarter of its width and
        // height; each side keeps at least one pixel.
        scale = std::clamp(scale, 0.25f, 1.f);
        return {std::max(1, int(vp.width * scale)), std::max(1, int(vp.height * scale))};
    }

    // Binds the offscreen scene target, giving it new storage when the size has changed. On
    // failure it binds the window and returns false.
    bool BindSceneTarget(PixelSize sp) {
        if (!sceneFbo_ || !(sp == sceneSize_)) {
            if (!sceneFbo_) glGenFramebuffers(1, &sceneFbo_);
            if (!sceneColor_) glGenRenderbuffers(1, &sceneColor_);
            if (!sceneDepth_) glGenRenderbuffers(1, &sceneDepth_);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, sp.width, sp.height);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, sp.width, sp.height);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
            sceneOk_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (!sceneOk_) log::WarningOnce("scene-fbo", "Scaled scene target is incomplete: drawing at full size");
            // Remembered even when the target is incomplete, so the same size is not set up again
            // each frame; a new size gets a fresh try.
            sceneSize_ = sp;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, sceneOk_ ? sceneFbo_ : 0);
        return sceneOk_;
    }

    // Returns the window's picture with the top row first. It reads the back buffer, whose content
    // is undefined after a swap, so call it between Render and the swap.
    PixelImage ReadPixels(PixelSize size) override {
        PixelImage img;
        if (size.width <= 0 || size.height <= 0) return img;
        img.width = size.width;
        img.height = size.height;
        img.pixels.resize(size_t(size.width) * size_t(size.height) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
        // GL rows run bottom to top.
        size_t row = size_t(size.width) * 4;
        std::vector<uint8_t> tmp(row);
        // Swaps rows in place from both ends: with 5 rows, 0 and 4 then 1 and 3 change places, and
        // the middle one stays.
        for (int y = 0; y < size.height / 2; ++y) {
            uint8_t* a = img.pixels.data() + size_t(y) * row;
            uint8_t* b = img.pixels.data() + size_t(size.height - 1 - y) * row;
            std::memcpy(tmp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, tmp.data(), row);
        }
        // Blending also changes the alpha in the framebuffer; forcing it to 255 keeps a saved
        // picture from having see-through spots.
        for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
        return img;
    }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct GpuTexture {
        GLuint tex = 0;
        bool mipmaps = false;
    };

    static bool Compile(GLuint shader, const std::string& src, const char* name, std::string& error) {
        const char* s = src.c_str();
        glShaderSource(shader, 1, &s, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return true;
        // Zeroed, and filled with at most one byte less than its size, so the text is terminated
        // even when the log is cut short.
        char buf[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buf) - 1, nullptr, buf);
        error = std::string("shader '") + name + "' does not compile: " + buf;
        return false;
    }

    // Compiles and links one program. A compile failure leaves p.id at 0, while a link failure
    // leaves a program that still has to be deleted: BuildLit does so itself, the others wait for
    // the destructor.
    static bool Build(Program& p, const char* vs, const char* fs, const char* name, std::string& error,
                      const std::string& defines = {}) {
        GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        // The fragment shader is not compiled once the vertex shader has failed, so error keeps
        // the first message.
        bool ok = Compile(v, ShaderSourceFor(gl::kShaderTarget, vs, defines), name, error) &&
                  Compile(f, ShaderSourceFor(gl::kShaderTarget, fs, defines), name, error);
        if (ok) {
            p.id = glCreateProgram();
            glAttachShader(p.id, v);
            glAttachShader(p.id, f);
            glLinkProgram(p.id);
            GLint linked = 0;
            glGetProgramiv(p.id, GL_LINK_STATUS, &linked);
            if (!linked) {
                char buf[2048] = {};
                glGetProgramInfoLog(p.id, sizeof(buf) - 1, nullptr, buf);
                error = std::string("shader '") + name + "' does not link: " + buf;
                ok = false;
            }
            // Detached, the shader objects (source and compiled form) really go when deleted;
            // the linked program keeps what it needs.
            glDetachShader(p.id, v);
            glDetachShader(p.id, f);
        }
        glDeleteShader(v);
        glDeleteShader(f);
        return ok;
    }

    // The bits of v become defines: 1 textured, 2 shadowed, 4 painted. Variant 3 is thus a
    // textured mesh in a frame with shadows.
    bool BuildLit(int v, std::string& error) {
        std::string defines = std::string((v & 1) ? "#define TEXTURED\n" : "") + ((v & 2) ? "#define SHADOWED\n" : "") +
                              ((v & 4) ? "#define PAINTED\n" : "");
        if (!Build(lit_[v].p, glsl::kLitVertex, glsl::kLitFragment, "lit", error, defines)) {
            if (lit_[v].p.id) glDeleteProgram(lit_[v].p.id);
            // An id of 0 is how Lit recognises a variant that is not there.
            lit_[v].p.id = 0;
            return false;
        }
        lit_[v].Cache();
        return true;
    }

    // Variant v of the lit shader, built on first use; null (logged once) if it will not build.
    const LitProgram* Lit(int v) {
        // A variant that failed once is not compiled or logged again on later frames.
        if (!lit_[v].p.id && !litFailed_[v]) {
            std::string error;
            if (!BuildLit(v, error)) {
                litFailed_[v] = true;
                log::Error("Renderer: " + error + "; meshes needing it are not drawn");
            }
        }
        return lit_[v].p.id ? &lit_[v] : nullptr;
    }

    // Run once after the three plain programs are built. Both sprite and UI shaders read their
    // texture from unit 0.
    void CacheLocations() {
        shadowLightViewProj_ = shadow_.Loc("uLightViewProj");
        spriteViewProj_ = sprite_.Loc("uViewProj");
        glUseProgram(sprite_.id);
        glUniform1i(sprite_.Loc("uTexture"), 0);
        uiViewport_ = ui_.Loc("uViewport");
        glUseProgram(ui_.id);
        glUniform1i(ui_.Loc("uTexture"), 0);
        glUseProgram(0);
    }

    void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    // Resolves in two steps, from the handle to the front end's record and from its id to the GL
    // name. A miss at either step gives the white texture, so a quad whose texture is gone shows
    // its plain colour. Works only once Render has set res_.
    uint32_t TextureGpu(TextureHandle h) const {
        const TextureRecord* t = res_->textures.Get(h);
        if (!t) return whiteGpu_;
        auto it = textures_.find(t->gpu);
        return it != textures_.end() ? it->second.tex : whiteGpu_;
    }

    // Makes sure the shared index buffer covers this many quads. The pattern is the same for each
    // quad, so it is rebuilt only to grow, at least doubling so that a slowly rising count does
    // not cause an upload each frame.
    void EnsureQuadIndices(size_t quads) {
        if (quads <= quadCapacity_) return;
        size_t cap = std::max(quads, quadCapacity_ * 2);
        std::vector<uint32_t> idx(cap * 6);
        for (size_t q = 0; q < cap; ++q) {
            uint32_t b = uint32_t(q * 4);
            // Two triangles over corners that follow each other round the quad; quad 1 gets 4, 5,
            // 6 and 4, 6, 7.
            const uint32_t tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&idx[q * 6], tri, sizeof(tri));
        }
        // The index binding belongs to the bound vertex array, so a mesh's array left bound here
        // would lose its own indices. Callers must bind their array after this call, not before.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
        quadCapacity_ = cap;
    }

    // Fits an orthographic light box around the part of the view within shadowDistance, snapped
    // to whole shadow texels so the shadows do not shimmer while the camera moves.
    void ComputeLightMatrix(const DrawList& list, const DirectionalLight& light) {
        Vec3 dir = light.direction.Normalized();
        // A light without a direction shines straight down.
        if (dir.LengthSq() == 0) dir = {0, -1, 0};
        // Takes the corners of clip space back to the world, which works for whatever projection
        // the camera has.
        Mat4 invVp = list.camera.viewProjection.Inverse();
        Vec3 corners[8];
        const Mat4& view = list.camera.view;
        auto unproject = [&](float x, float y, float z) {
            float v[4] = {x, y, z, 1}, o[4] = {};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) o[r] += invVp.at(r, c) * v[c];
            return Vec3{o[0], o[1], o[2]} / (std::fabs(o[3]) > 1e-9f ? o[3] : 1e-9f);
        };
        // Depth along the view direction, not distance from the eye, since only the view matrix's
        // z row is applied.
        auto depth = [&](Vec3 p) {
            return view.at(2, 0) * p.x + view.at(2, 1) * p.y + view.at(2, 2) * p.z + view.at(2, 3);
        };
        for (int i = 0; i < 4; ++i) {
            float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f;
            Vec3 n = unproject(x, y, -1), f = unproject(x, y, 1);
            float zn = depth(n), zf = depth(f);
            // Where the edge from near to far corner crosses the shadow distance. With the planes
            // at 0.5 and 100 and a distance of 40, t = 39.5 / 99.5 = 0.4. Planes that nearly
            // coincide keep the far corner.
            float t = zf - zn > 1e-4f ? std::clamp((light.shadowDistance - zn) / (zf - zn), 0.0f, 1.0f) : 1.0f;
            corners[i] = n;
            corners[i + 4] = Lerp(n, f, t);
        }
        Vec3 centre;
        for (const Vec3& c : corners) centre += c;
        centre = centre / 8.0f;
        // A sphere around the corners keeps its size when the camera turns, where a tight box
        // would grow and shrink and make the shadow edges crawl.
        float radius = 0;
        for (const Vec3& c : corners) radius = std::max(radius, Distance(c, centre));
        // Rounded up to half metres so that rounding noise does not change the texel size from
        // frame to frame: 12.3 becomes 12.5. The least is 1.
        radius = std::ceil(std::max(radius, 1.0f) * 2.0f) / 2.0f;
        // A nearly vertical light is parallel to the usual up vector, which would leave the
        // rotation undefined, so Z takes its place.
        Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        // The light's view sits at the world's origin and not at the camera, so the texel grid
        // below is fixed in the world as long as the light's direction does not change.
        Mat4 lightView = Mat4::View({}, Quat::LookRotation(dir, up));
        Vec3 c = lightView.MultiplyPoint(centre);
        // A radius of 12.5 on a map of 1024 makes a texel 25 / 1024 = 0.024 m wide.
        float texel = 2 * radius / float(shadowSize_);
        // Moving the box in whole texels keeps each world point at the same place within its
        // texel.
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        const float behind = 40.0f;  // casters up to this far towards the light still cast
        // Only the side towards the light is extended; that costs depth precision but no
        // sharpness, since width and height stay the same.
        Mat4 proj =
            Mat4::Ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - behind, c.z + radius);
        lightViewProj_ = proj * lightView;
        shadowTexelWorld_ = texel;
    }

    // Turns the frame's mesh draws into batches for the shadow, opaque and transparent passes, all
    // pointing into one instance array. Draws are culled, given a sort key, sorted, and then
    // merged where neighbours may share a call.
    void BuildMeshBatches(const DrawList& list, bool shadows, FrameStats& stats) {
        opaque_.clear();
        paintedThisFrame_ = false;
        transparent_.clear();
        shadowBatches_.clear();
        instances_.clear();
        // The light's planes are filled only when shadows are on; the caster test below checks
        // shadows first and so does not read them otherwise.
        Plane camPlanes[6], lightPlanes[6];
        ExtractPlanes(list.camera.viewProjection, camPlanes);
        if (shadows) ExtractPlanes(lightViewProj_, lightPlanes);

        items_.clear();
        casterItems_.clear();
        // Projected size in pixels of one metre at depth 1, for picking the far versions.
        float pixelsPerUnitAtDepth1 = std::fabs(list.camera.projection.at(1, 1)) * 0.5f * float(list.viewport.height);
        for (uint32_t i = 0; i < list.meshes.size(); ++i) {
            const MeshDraw& d = list.meshes[i];
            const MeshRecord* mesh = res_->meshes.Get(d.mesh);
            const MaterialRecord* mat = res_->materials.Get(d.material);
            // Draws whose mesh or material no longer exists are skipped.
            if (!mesh || !mat) continue;
            const Mat4& m = d.model;
            Vec3 c = m.MultiplyPoint(mesh->boundsCentre);
            float sx = Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.Length();
            float sy = Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}.Length();
            float sz = Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)}.Length();
            // The largest axis scale keeps the sphere around the mesh under uneven scaling: radius
            // 1 scaled by (1, 3, 1) is tested as 3.
            float r = mesh->boundsRadius * std::max(sx, std::max(sy, sz));
            // Tested before the camera's cull, because something out of view can still throw its
            // shadow into view.
            bool caster = shadows && mat->def.castShadows && !mat->def.transparent && SphereVisible(lightPlanes, c, r);
            if (caster) casterItems_.push_back({uint64_t(mesh->shadowGpu ? mesh->shadowGpu : mesh->gpu), 0, i});
            if (!SphereVisible(camPlanes, c, r)) continue;
            float depth = Dot(c - list.camera.position, list.camera.forward);
            uint32_t gpu = mesh->gpu;
            // Compares the projected radius with the limit, multiplied out to avoid a division.
            // Radius 0.5 at 900 pixels per unit and depth 50 is 9 pixels, so a limit of 10 picks
            // the far mesh. The floor on depth covers things beside or behind the eye.
            if (mesh->farGpu && r * pixelsPerUnitAtDepth1 < mesh->farBelowPixels * std::max(depth, 1e-3f))
                gpu = mesh->farGpu;
            // Judged by whether the handle resolves, the same test push uses, so the sort groups
            // match the programs in use.
            bool textured = res_->textures.Get(mat->def.texture) != nullptr;
            // Opaque: group by program, material and mesh; nearest first inside each group.
            uint64_t key = (uint64_t(textured) << 62) | (uint64_t(d.material.index & 0x3FFFFFFF) << 32) | gpu;
            // The top bit marks transparency. Below it the key holds the textured flag in bit 62,
            // the material's index from bit 32 and the mesh's id in the low 32 bits, which is read
            // back when the batches are made.
            if (mat->def.transparent) key |= 1ull << 63;
            // Large things (floors, walls) are sorted by their far side so they come after what
            // stands on them.
            items_.push_back({key, mat->def.transparent ? depth : depth + r * 0.5f, i});
        }
        stats.shadowCasters = int(casterItems_.size());
        std::sort(items_.begin(), items_.end(), [](const ItemT& a, const ItemT& b) {
            bool ta = a.key >> 63, tb = b.key >> 63;
            // Opaque items go first, transparent ones after them.
            if (ta != tb) return tb;
            // Blending is right only from back to front, so transparent items ignore the grouping
            // key.
            if (ta) return a.depth > b.depth;  // transparent: far to near
            if (a.key != b.key) return a.key < b.key;
            return a.depth < b.depth;
        });
        std::sort(casterItems_.begin(), casterItems_.end(),
                  [](const ItemT& a, const ItemT& b) { return a.key < b.key; });

        // Appends one instance, extending the last batch when it may. A batch is a contiguous
        // range of instances_, so each output list has to be filled in one go; the sort order
        // guarantees that, with opaque items first, then transparent ones, then casters.
        auto push = [&](std::vector<Batch>& out, const ItemT& it, bool mergeable, uint32_t meshGpu) {
            const MeshDraw& d = list.meshes[it.draw];
            const MaterialRecord* mat = res_->materials.Get(d.material);
            Instance inst;
            std::memcpy(inst.model, d.model.m, sizeof(inst.model));
            inst.tint[0] = d.tint.r;
            inst.tint[1] = d.tint.g;
            inst.tint[2] = d.tint.b;
            inst.tint[3] = d.tint.a;
            // Transparent items are not merged, so each keeps its own place and call. Shadow
            // batches merge across materials, because only the mesh matters there.
            bool same = mergeable && !out.empty() && out.back().meshGpu == meshGpu &&
                        (out.back().material == &mat->def || &out == &shadowBatches_);
            if (!same) {
                Batch b;
                b.meshGpu = meshGpu;
                b.material = &mat->def;
                b.textureGpu = res_->textures.Get(mat->def.texture) ? TextureGpu(mat->def.texture) : 0;
                // Lets SetLitUniforms skip, and so not build, the painted programs in frames
                // without painted objects. The condition must match the one in DrawBatches, or a
                // painted batch would run with uniforms nobody has set.
                paintedThisFrame_ |= b.textureGpu && mat->def.painted;
                b.firstInstance = int(instances_.size());
                // Items of a group arrive nearest first, so the first one's depth stands for the
                // batch.
                b.depth = it.depth;
                out.push_back(b);
            }
            out.back().count++;
            instances_.push_back(inst);
        };
        for (const ItemT& it : items_) {
            bool transparent = it.key >> 63;
            push(transparent ? transparent_ : opaque_, it, !transparent, uint32_t(it.key & 0xFFFFFFFFu));
        }
        for (const ItemT& it : casterItems_) push(shadowBatches_, it, true, uint32_t(it.key));
        // Reorders whole batches without moving their instances, since each batch carries its own
        // offset. Batches at equal depth keep the key order, which saves program and material
        // changes.
        std::stable_sort(opaque_.begin(), opaque_.end(),
                         [](const Batch& a, const Batch& b) { return a.depth < b.depth; });
    }

    // Sends the instances of all passes in one go, so it runs after the batches are built and
    // before the shadow pass. The buffer grows at least twofold and does not shrink.
    void UploadInstances() {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        size_t bytes = instances_.size() * sizeof(Instance);
        if (bytes > instanceCapacity_) {
            instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
        } else {
            // Asking for new storage of the same size lets the driver keep the old one for draws
            // still in flight, instead of waiting for them before the write.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
        }
        // Skipped when nothing is visible, as there is no data to send.
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());
    }

    // Binds the mesh and points its instance attributes at the batch's part of the shared buffer.
    void BindMeshForBatch(const Batch& b) {
        const GpuMesh& m = meshes_[b.meshGpu];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // GL 3.3 has no draw call that starts at a given instance, so the start goes into the
        // pointers: first instance 10 begins 800 bytes in. The mesh's vertex array remembers these
        // offsets, so they must be set again for each batch.
        size_t base = size_t(b.firstInstance) * sizeof(Instance);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  (void*)(base + size_t(c) * 16));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offsetof(Instance, tint)));
    }

    // Fills the shadow map with depth as seen from the light. It leaves culling and polygon offset
    // off again, as the later passes expect.
    void ShadowPass(FrameStats& stats) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, shadowSize_, shadowSize_);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(shadow_.id);
        glUniformMatrix4fv(shadowLightViewProj_, 1, GL_FALSE, lightViewProj_.m);
        glEnable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light, so lit surfaces do not shadow
        // themselves in stripes; the first factor grows with the surface's slope.
        glPolygonOffset(1.5f, 3.0f);
        for (const Batch& b : shadowBatches_) {
            BindMeshForBatch(b);
            glDrawElementsInstanced(GL_TRIANGLES, meshes_[b.meshGpu].indexCount, GL_UNSIGNED_INT, nullptr, b.count);
            stats.drawCalls++;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_CULL_FACE);
    }

    // Uniforms belong to a program, so the frame's camera and light are written to each variant
    // this frame may use: 2 and 3 with shadows, 0 and 1 without, and the matching painted pair (6
    // and 7, or 4 and 5) when asked for.
    void SetLitUniforms(const DrawList& list, bool shadows) {
        const DirectionalLight& l = list.frame.light;
        Vec3 toLight = -l.direction.Normalized();
        // With no direction given, light comes from above, matching the fallback in
        // ComputeLightMatrix.
        if (toLight.LengthSq() == 0) toLight = {0, 1, 0};
        float a = l.ambientIntensity;
        for (int v = 0; v < 8; ++v) {
            // The frame's variants: shadowed or not as the frame is; painted ones only once a
            // painted object has asked for theirs.
            if (bool(v & 2) != shadows || ((v & 4) && !paintedThisFrame_)) continue;
            const LitProgram* lp = Lit(v);
            if (!lp) continue;
            const LitProgram& p = *lp;
            glUseProgram(p.p.id);
            glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, list.camera.viewProjection.m);
            glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, lightViewProj_.m);
            // Tied to the texel size, so a coarser map gets a larger offset; 0.024 m texels give
            // 0.037 m.
            glUniform1f(p.normalOffset, shadows ? shadowTexelWorld_ * 1.5f : 0.0f);
            glUniform1f(p.shadowStrength, std::clamp(l.shadowStrength, 0.0f, 1.0f));
            glUniform2f(p.shadowTexel, 1.0f / float(shadowSize_), 1.0f / float(shadowSize_));
            glUniform3f(p.lightDir, toLight.x, toLight.y, toLight.z);
            // Colours are made linear before the intensity is applied, so doubling the intensity
            // doubles the light.
            glUniform3f(p.lightColor, Linear(l.color.r) * l.intensity, Linear(l.color.g) * l.intensity,
                        Linear(l.color.b) * l.intensity);
            glUniform3f(p.sky, Linear(l.ambient.r) * a, Linear(l.ambient.g) * a, Linear(l.ambient.b) * a);
            glUniform3f(p.ground, Linear(l.groundAmbient.r) * a, Linear(l.groundAmbient.g) * a,
                        Linear(l.groundAmbient.b) * a);
            glUniform3f(p.cameraPos, list.camera.position.x, list.camera.position.y, list.camera.position.z);
        }
        // The shadow map stays on unit 1 for the frame. Unit 0 must be active again afterwards,
        // because the other passes bind their textures to whichever unit is active.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glActiveTexture(GL_TEXTURE0);
    }

    // Draws batches in the order given and skips state that is already set. Expects the frame's
    // uniforms from SetLitUniforms.
    void DrawBatches(const std::vector<Batch>& batches, bool shadows, FrameStats& stats) {
        const MaterialDef* current = nullptr;
        const LitProgram* program = nullptr;
        // Neither on nor off, so the first batch sets culling whatever the state was.
        int cull = -1;
        for (const Batch& b : batches) {
            bool painted = b.textureGpu && b.material->painted;
            int variant = (b.textureGpu ? 1 : 0) + (shadows ? 2 : 0) + (painted ? 4 : 0);
            const LitProgram* want = Lit(variant);
            // A variant that would not build costs its own batches, not the whole frame.
            if (!want) continue;
            if (want != program) {
                glUseProgram(want->p.id);
                program = want;
                // Material values are uniforms of the program, so a new program needs them again
                // even if the material is the same.
                current = nullptr;
            }
            if (b.material != current) {
                const MaterialDef& m = *b.material;
                glUniform4f(program->baseColor, Linear(m.baseColor.r), Linear(m.baseColor.g), Linear(m.baseColor.b),
                            m.baseColor.a);
                glUniform3f(program->emissive, Linear(m.emissive.r), Linear(m.emissive.g), Linear(m.emissive.b));
                glUniform1f(program->unlit, m.unlit ? 1.0f : 0.0f);
                if (painted)
                    glUniform3f(program->paintBase, Linear(m.paintBase.r), Linear(m.paintBase.g),
                                Linear(m.paintBase.b));
                // Bound only on a change of material, which is enough because the texture follows
                // from the material.
                if (b.textureGpu) glBindTexture(GL_TEXTURE_2D, b.textureGpu);
                int wantCull = m.doubleSided ? 0 : 1;
                if (wantCull != cull) {
                    if (wantCull) glEnable(GL_CULL_FACE);
                    else glDisable(GL_CULL_FACE);
                    cull = wantCull;
                }
                current = b.material;
            }
            BindMeshForBatch(b);
            glDrawElementsInstanced(GL_TRIANGLES, meshes_[b.meshGpu].indexCount, GL_UNSIGNED_INT, nullptr, b.count);
            stats.drawCalls++;
        }
        // Decals, billboards and UI quads are drawn without culling, so it must not leak out of
        // here.
        glDisable(GL_CULL_FACE);
    }

    // Draws runs of quads that share a texture: `verts` holds 4 vertices per quad.
    template <typename V>
    void DrawQuadRuns(GLuint vao, GLuint vbo, const std::vector<V>& verts,
                      const std::vector<std::pair<uint32_t, int>>& runs, FrameStats& stats) {
        if (verts.empty()) return;
        // Comes before the vertex array is bound, since growing the index buffer unbinds it.
        EnsureQuadIndices(verts.size() / 4);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(V)), verts.data(), GL_STREAM_DRAW);
        int first = 0;
        for (const auto& [tex, count] : runs) {
            glBindTexture(GL_TEXTURE_2D, tex);
            // The last argument is a byte offset into the index buffer: a run starting at quad 10
            // begins at 10 * 6 * 4 = 240.
            glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, (void*)(size_t(first) * 6 * sizeof(uint32_t)));
            first += count;
            stats.drawCalls++;
        }
    }

    // Joins only neighbouring quads, so the drawing order survives: textures A, A, B, A give three
    // runs of 2, 1 and 1.
    static void AddRun(std::vector<std::pair<uint32_t, int>>& runs, uint32_t tex) {
        if (!runs.empty() && runs.back().first == tex) runs.back().second++;
        else runs.push_back({tex, 1});
    }

    static void PutSprite(std::vector<SpriteVertex>& out, Vec3 p, float u, float v, const uint8_t rgba[4]) {
        SpriteVertex s{p.x, p.y, p.z, u, v, {rgba[0], rgba[1], rgba[2], rgba[3]}};
        out.push_back(s);
    }

    // Draws the decals as quads lying on their surface, in the order submitted, so a later one
    // covers an earlier one.
    void DrawDecals(const DrawList& list, FrameStats& stats) {
        if (list.decals.empty()) return;
        const DirectionalLight& l = list.frame.light;
        Vec3 toLight = -l.direction.Normalized();
        sprites_.clear();
        runs_.clear();
        for (const DecalDraw& d : list.decals) {
            Vec3 n = d.normal.Normalized();
            // The reference must not be parallel to the normal or the cross product vanishes, so
            // floors and ceilings take Z in place of Y.
            Vec3 ref = std::fabs(n.y) < 0.99f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
            Vec3 t = Cross(ref, n).Normalized();
            Vec3 b = Cross(n, t);
            float cr = std::cos(d.rotation * kDeg2Rad), sr = std::sin(d.rotation * kDeg2Rad);
            Vec3 tr = t * cr + b * sr, br = b * cr - t * sr;
            Vec3 hx = tr * (d.size.x * 0.5f), hy = br * (d.size.y * 0.5f);
            // Lifted 4 mm off the surface; together with the polygon offset below this keeps the
            // decal from flickering against it.
            Vec3 c = d.position + n * 0.004f;
            // Decals are lit once per quad: the key light's wrap term and the ambient at the normal.
            float wrap = std::clamp(Dot(n, toLight) * 0.5f + 0.5f, 0.0f, 1.0f);
            // A surface edge-on to the light has a wrap of 0.5, which squares to 0.25, so the
            // light fades out gradually past the edge.
            wrap *= wrap;
            // The green channel stands for brightness here and in the next step, so decals are
            // dimmed but not tinted by coloured light. The normal's height blends ground and sky
            // ambient.
            float amb = Lerp(Linear(l.groundAmbient.g), Linear(l.ambient.g), n.y * 0.5f + 0.5f) * l.ambientIntensity;
            float lightF =
                d.unlit ? 1.0f : std::sqrt(std::clamp(wrap * l.intensity * Linear(l.color.g) + amb, 0.0f, 1.0f));
            uint8_t rgba[4] = {Byte(d.color.r * lightF), Byte(d.color.g * lightF), Byte(d.color.b * lightF),
                               Byte(d.color.a)};
            const Rect& uv = d.uv;
            // Corners go top left, top right, bottom right, bottom left, as the index pattern
            // needs; v grows downwards from the top edge.
            PutSprite(sprites_, c - hx + hy, uv.x, uv.y, rgba);
            PutSprite(sprites_, c + hx + hy, uv.x + uv.width, uv.y, rgba);
            PutSprite(sprites_, c + hx - hy, uv.x + uv.width, uv.y + uv.height, rgba);
            PutSprite(sprites_, c - hx - hy, uv.x, uv.y + uv.height, rgba);
            AddRun(runs_, TextureGpu(d.texture));
        }
        glUseProgram(sprite_.id);
        glUniformMatrix4fv(spriteViewProj_, 1, GL_FALSE, list.camera.viewProjection.m);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Decals write no depth, so overlapping ones blend instead of fighting over the same
        // surface.
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values pull the quads towards the viewer, which helps most at flat viewing
        // angles.
        glPolygonOffset(-1.0f, -4.0f);
        DrawQuadRuns(spriteVao_, spriteVbo_, sprites_, runs_, stats);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Restores opaque drawing; Render then switches to the transparent state itself.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Draws quads that face the camera, sharing the vertex scratch and program with the decals.
    // Inherits blending on and depth writes off from Render.
    void DrawBillboards(const DrawList& list, FrameStats& stats) {
        if (list.billboards.empty()) return;
        order_.resize(list.billboards.size());
        for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
        const CameraMatrices& cam = list.camera;
        // Sorts indices, not the list itself, which is const. Normal billboards precede overlays,
        // and within each kind the farthest comes first.
        std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
            const Billboard& A = list.billboards[a];
            const Billboard& B = list.billboards[b];
            if (A.overlay != B.overlay) return B.overlay;
            return Dot(A.position - cam.position, cam.forward) > Dot(B.position - cam.position, cam.forward);
        });
        glUseProgram(sprite_.id);
        glUniformMatrix4fv(spriteViewProj_, 1, GL_FALSE, cam.viewProjection.m);
        // The first pass is hidden by the scene as usual; the second holds the overlays and
        // ignores depth, so they show through walls.
        for (int pass = 0; pass < 2; ++pass) {
            sprites_.clear();
            runs_.clear();
            for (uint32_t i : order_) {
                const Billboard& b = list.billboards[i];
                if (b.overlay != (pass == 1)) continue;
                float cr = std::cos(b.rotation * kDeg2Rad), sr = std::sin(b.rotation * kDeg2Rad);
                // Turning the camera's own axes spins the quad in the screen plane while it keeps
                // facing the viewer.
                Vec3 right = cam.right * cr + cam.up * sr, up = cam.up * cr - cam.right * sr;
                Vec3 hx = right * (b.size.x * 0.5f), hy = up * (b.size.y * 0.5f);
                uint8_t rgba[4] = {Byte(b.color.r), Byte(b.color.g), Byte(b.color.b), Byte(b.color.a)};
                const Rect& uv = b.uv;
                PutSprite(sprites_, b.position - hx + hy, uv.x, uv.y, rgba);
                PutSprite(sprites_, b.position + hx + hy, uv.x + uv.width, uv.y, rgba);
                PutSprite(sprites_, b.position + hx - hy, uv.x + uv.width, uv.y + uv.height, rgba);
                PutSprite(sprites_, b.position - hx - hy, uv.x, uv.y + uv.height, rgba);
                AddRun(runs_, TextureGpu(b.texture));
            }
            if (pass == 1) glDisable(GL_DEPTH_TEST);
            DrawQuadRuns(spriteVao_, spriteVbo_, sprites_, runs_, stats);
        }
        // The overlay pass has switched the test off, even when it had nothing to draw.
        glEnable(GL_DEPTH_TEST);
    }

    // Rotates and uploads the UI quads. Neither sorting nor regrouping takes place: later quads
    // lie on top, and only neighbours with the same texture share a draw call.
    void DrawUi(const DrawList& list, FrameStats& stats) {
        if (list.ui.empty()) return;
        uiVerts_.clear();
        runs_.clear();
        for (const UiQuadDraw& q : list.ui) {
            uint8_t rgba[4] = {Byte(q.color.r), Byte(q.color.g), Byte(q.color.b), Byte(q.color.a)};
            // Packed as floats because the vertex format has one float attribute for all four;
            // amount and origin are clamped to their ranges.
            float fill[4] = {float(int(q.fill.type)), std::clamp(q.fill.amount, 0.0f, 1.0f),
                             float(std::clamp(q.fill.origin, 0, 3)), q.fill.clockwise ? 1.0f : 0.0f};
            // A quad without a fill counts as full, whatever amount it was given.
            if (q.fill.type == FillType::None) fill[1] = 1;
            // The pivot is a fraction of the rectangle: x 100, width 50 and pivot 0.5 turn about
            // 125.
            Vec2 pivot{q.rect.x + q.rect.width * q.pivot.x, q.rect.y + q.rect.height * q.pivot.y};
            float cr = std::cos(q.rotation * kDeg2Rad), sr = std::sin(q.rotation * kDeg2Rad);
            const float lx[4] = {0, 1, 1, 0}, ly[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k) {
                Vec2 p{q.rect.x + q.rect.width * lx[k] - pivot.x, q.rect.y + q.rect.height * ly[k] - pivot.y};
                // Rotated in pixels before the shader maps them to the viewport, so a turned quad
                // is not skewed by the aspect ratio.
                Vec2 r{p.x * cr - p.y * sr + pivot.x, p.x * sr + p.y * cr + pivot.y};
                UiVertex v{r.x,
                           r.y,
                           q.uv.x + q.uv.width * lx[k],
                           q.uv.y + q.uv.height * ly[k],
                           {rgba[0], rgba[1], rgba[2], rgba[3]},
                           lx[k],
                           ly[k],
                           {fill[0], fill[1], fill[2], fill[3]}};
                uiVerts_.push_back(v);
            }
            AddRun(runs_, TextureGpu(q.texture));
        }
        // Sets all the state it needs, since it may follow either the billboards or the copy of
        // the scene target.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui_.id);
        glUniform2f(uiViewport_, float(list.viewport.width), float(list.viewport.height));
        DrawQuadRuns(uiVao_, uiVbo_, uiVerts_, runs_, stats);
        glEnable(GL_DEPTH_TEST);
    }

    // Sorting record for one mesh draw: draw is its index in the frame's list. Depth is biased for
    // opaque items and unused for casters.
    struct ItemT {
        uint64_t key;
        float depth;
        uint32_t draw;
    };

    LitProgram lit_[8];              // [textured + 2 * shadowed + 4 * painted]
    bool paintedThisFrame_ = false;  // a batch of this frame draws a painted material
    bool litFailed_[8] = {};
    Program shadow_, sprite_, ui_;
    GLint shadowLightViewProj_ = -1, spriteViewProj_ = -1, uiViewport_ = -1;

    std::unordered_map<uint32_t, GpuMesh> meshes_;
    std::unordered_map<uint32_t, GpuTexture> textures_;
    // Next id for a mesh or a texture. Ids are not reused after a destroy.
    uint32_t next_ = 1;
    // Refreshed at the start of each Render; it is not owned and is meant for use during that call
    // alone.
    const ResourceTables* res_ = nullptr;
    uint32_t whiteGpu_ = 0;

    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    // Size of the last attempt to set up the scene target, successful or not; sceneOk_ tells
    // which.
    PixelSize sceneSize_;
    bool sceneOk_ = false;
    float sceneScaleSetting_ = 0;
    bool softwareGl_ = false;
    bool windowDepth_ = true;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 1024;
    bool shadowsUsable_ = true;
    Mat4 lightViewProj_;
    float shadowTexelWorld_ = 0.05f;

    GLuint instanceVbo_ = 0, spriteVbo_ = 0, uiVbo_ = 0, quadIbo_ = 0, spriteVao_ = 0, uiVao_ = 0;
    // The instance capacity is in bytes, the quad capacity in quads.
    size_t instanceCapacity_ = 0, quadCapacity_ = 0;

    // Scratch lists cleared and refilled while drawing. Keeping them as members retains their
    // memory, so a steady scene stops allocating.
    std::vector<ItemT> items_, casterItems_;
    std::vector<Batch> opaque_, transparent_, shadowBatches_;
    std::vector<Instance> instances_;
    std::vector<SpriteVertex> sprites_;
    std::vector<UiVertex> uiVerts_;
    std::vector<std::pair<uint32_t, int>> runs_;
    std::vector<uint32_t> order_;
};

}  // namespace

// The backend comes without any GL objects; Init creates them and needs a current context.
std::unique_ptr<RenderBackend> MakeGlRenderBackend() { return std::make_unique<GlBackend>(); }

}  // namespace engine
