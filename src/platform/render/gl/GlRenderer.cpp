/*
 * Turns a frame's scene and laid-out UI into GL draw calls. Init must succeed first: it loads the
 * function table and the render tables, then makes the programs, shape meshes, shadow target,
 * glyph texture and UI buffers, checking GL's error flags between steps. DrawFrame gathers both
 * draw lists, clears the window, and draws the world (if there is a camera) and then the UI on
 * top. The lists, the pixel size and the counters stay in members after the frame, so ReadPixels
 * and the accessors describe the last one drawn. All of it needs the GL context current, the
 * destructor included.
 */
#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/Shapes.h"

namespace gym {

namespace {

// Light colours are given as display colours; the shader works in linear light.
Vec3 Rgb(const Color& c) { return glm::pow(glm::max(Vec3(c), Vec3(0.0f)), Vec3(2.2f)); }

} // namespace

GlRenderer::~GlRenderer() {
    // A null entry here means the function table was not filled, so no GL object was made and
    // nothing could be deleted through it.
    if (!m_gl.DeleteProgram) return;
    auto& g = m_gl;
    // After an Init that failed half way, some of these names are still 0. GL's delete calls
    // ignore 0, so the same path serves partial and full start-ups.
    for (ShapeBuffers& s : m_shapes) {
        const GLuint buffers[] = {s.vertices, s.indices, s.instances, s.shadowVertices, s.shadowIndices};
        g.DeleteBuffers(5, buffers);
        const GLuint vaos[] = {s.vao, s.shadowVao};
        g.DeleteVertexArrays(2, vaos);
    }
    const GLuint buffers[] = {m_uiVbo, m_uiIbo};
    g.DeleteBuffers(2, buffers);
    g.DeleteVertexArrays(1, &m_uiVao);
    const GLuint textures[] = {m_atlasTexture, m_shadowTexture};
    g.DeleteTextures(2, textures);
    g.DeleteFramebuffers(1, &m_shadowFbo);
    m_programs.Destroy(g);
}

namespace {

const char* ErrorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "an unknown GL error";
    }
}

} // namespace

// GL errors are flags that stay set until read, so a failure here may come from any call since the
// previous check, not just the last one. That is why Init checks after each stage: `doing` narrows
// down the place. An error of 0x0502 reads "GL_INVALID_OPERATION (0x0502) while ...".
bool GlRenderer::Check(const char* doing, std::string& error) {
    const GLenum e = m_gl.GetError();
    if (e == GL_NO_ERROR) return true;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e));
    error = std::string(ErrorName(e)) + " (" + code + ") while " + doing + " on " + m_description;
    // GL keeps a flag for each kind of error; read the others so the next check starts clean.
    for (int i = 0; i < 8 && m_gl.GetError() != GL_NO_ERROR; ++i) {
    }
    return false;
}

bool GlRenderer::Init(const std::filesystem::path& fontFile, const std::filesystem::path& assetsDir,
                      std::string& error) {
    const char* missing = nullptr;
    if (!gl::Load(m_loader, m_gl, missing)) {
        error = std::string("the GL context lacks ") + missing;
        return false;
    }
    // GetString may return null, and building a std::string from null is undefined, so "?" stands
    // in.
    auto str = [&](GLenum e) {
        const auto* s = m_gl.GetString(e);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    // Set before the first Check, which puts the description into its message.
    m_description = str(GL_VERSION) + " on " + str(GL_RENDERER);
    if (!Check("opening the GL context", error)) return false;
    if (!m_tables.Load(assetsDir, error)) return false;
    if (!m_atlas.Load(fontFile, error)) return false;
    if (!m_programs.Build(m_gl, m_isEs, error)) return false;
    if (!Check("building the shader programs", error)) return false;
    BuildMeshes();
    if (!Check("uploading the shape meshes", error)) return false;
    // An incomplete framebuffer is a status and raises no GL error. When Check finds no flag
    // either, the reason has to be written here; when it finds one, it has already filled `error`.
    if (!BuildShadowTarget()) {
        if (Check("making the shadow map", error))
            error = "the shadow map cannot be made on " + m_description;
        return false;
    }
    if (!Check("making the shadow map", error)) return false;
    auto& g = m_gl;
    g.GenTextures(1, &m_atlasTexture);
    g.BindTexture(GL_TEXTURE_2D, m_atlasTexture);
    // The atlas has one byte a pixel and no padding between rows. GL's default alignment of 4
    // would skip bytes after any row whose width is not a multiple of 4.
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kWidth, m_atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 m_atlas.Pixels().data());
    m_atlas.ReleasePixels(); // the texture holds them now
    // The texture has one level, and GL's default minifying filter expects mipmaps; without this
    // the texture would count as incomplete and not sample properly.
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!Check("uploading the glyph atlas", error)) return false;
    BuildUiBuffers();
    return Check("making the UI's buffers", error);
}

void GlRenderer::BuildUiBuffers() {
    auto& g = m_gl;
    g.GenVertexArrays(1, &m_uiVao);
    g.GenBuffers(1, &m_uiVbo);
    g.GenBuffers(1, &m_uiIbo);
    // The vertex array must be bound first: it records the element buffer binding and the
    // attribute pointers made below.
    g.BindVertexArray(m_uiVao);
    g.BindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIbo);
    const GLsizei stride   = sizeof(UiVertex);
    // Floats in each attribute, in the order UiVertex must hold them. The running offset gives 0,
    // 12, 20, 28, 44 and 60 bytes, 17 floats in all; a change to UiVertex has to be matched here
    // and in the UI programs' attribute places.
    const int     counts[] = {3, 2, 2, 4, 4, 2};
    size_t        offset   = 0;
    for (GLuint i = 0; i < 6; ++i) {
        g.EnableVertexAttribArray(i);
        g.VertexAttribPointer(i, counts[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += sizeof(float) * static_cast<size_t>(counts[i]);
    }
    // Unbound so that a later element buffer binding cannot change this vertex array.
    g.BindVertexArray(0);
}

void GlRenderer::BuildMeshes() {
    auto& g = m_gl;
    for (int shape = 0; shape < kModelShapeCount; ++shape) {
        ShapeBuffers& s = m_shapes[static_cast<size_t>(shape)];
        // One instance buffer serves both vertex arrays of the shape. It gets no storage here;
        // DrawWorld fills it under the same name, so the pointers set below stay valid.
        g.GenBuffers(1, &s.instances);
        // The colour pass draws the full mesh, the shadow pass a coarse one from the same
        // instances.
        for (const bool coarse : {false, true}) {
            const ShapeMesh mesh                         = BuildShapeMesh(shape, coarse);
            GLuint&         vao                          = coarse ? s.shadowVao : s.vao;
            GLuint&         verts                        = coarse ? s.shadowVertices : s.vertices;
            GLuint&         index                        = coarse ? s.shadowIndices : s.indices;
            (coarse ? s.shadowIndexCount : s.indexCount) = static_cast<GLsizei>(mesh.indices.size());
            g.GenBuffers(1, &verts);
            g.GenBuffers(1, &index);
            g.GenVertexArrays(1, &vao);
            g.BindVertexArray(vao);
            g.BindBuffer(GL_ARRAY_BUFFER, verts);
            g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(ShapeVertex)),
                         mesh.vertices.data(), GL_STATIC_DRAW);
            g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, index);
            // Indices are 16 bits wide, matching GL_UNSIGNED_SHORT in DrawWorld, so a mesh can
            // address at most 65536 vertices.
            g.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)), mesh.indices.data(),
                         GL_STATIC_DRAW);
            const GLsizei vs = sizeof(ShapeVertex);
            g.EnableVertexAttribArray(kAttrPos);
            // The offsets 0, 12 and 24 fix ShapeVertex's layout: three floats of position, three
            // of normal, then one for the cap.
            g.VertexAttribPointer(kAttrPos, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(0));
            g.EnableVertexAttribArray(kAttrNormal);
            g.VertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(12));
            g.EnableVertexAttribArray(kAttrCap);
            g.VertexAttribPointer(kAttrCap, 1, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(24));
            // VertexAttribPointer captures the array buffer bound at the time of the call, so the
            // three attributes above keep reading the mesh while those below read the instances.
            g.BindBuffer(GL_ARRAY_BUFFER, s.instances);
            const GLsizei is = sizeof(ShapeInstance);
            // Six groups of four floats at places 3 to 8: four matrix columns, then size and
            // colour, at byte offsets 0, 16, 32, 48, 64 and 80. DrawWorld repeats this layout when
            // it moves the pointers, so the two must change together.
            for (GLuint i = 0; i < 6; ++i) {
                g.EnableVertexAttribArray(kAttrM0 + i);
                g.VertexAttribPointer(kAttrM0 + i, 4, GL_FLOAT, GL_FALSE, is,
                                      reinterpret_cast<void*>(size_t(16) * i));
                // A divisor of 1 steps the attribute once per instance instead of once per vertex.
                g.VertexAttribDivisor(kAttrM0 + i, 1);
            }
        }
    }
    g.BindVertexArray(0);
}

bool GlRenderer::BuildShadowTarget() {
    auto& g = m_gl;
    g.GenTextures(1, &m_shadowTexture);
    g.BindTexture(GL_TEXTURE_2D, m_shadowTexture);
    // 16 bits resolve 2 mm over the sun's 140 m; half the memory to write and look up.
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, m_shadowSize, m_shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    // With the comparison mode below, linear filtering usually blends the results of neighbouring
    // comparisons, which softens shadow edges.
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup through a shadow sampler returns the outcome of "reference <= stored depth" rather
    // than the depth: 1 where nothing nearer the sun was drawn, 0 in shadow.
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    g.GenFramebuffers(1, &m_shadowFbo);
    g.BindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so colour drawing and reading are switched off; some desktop
    // GL versions otherwise call the framebuffer incomplete.
    g.DrawBuffers(1, &none);
    g.ReadBuffer(GL_NONE);
    // The status is that of the bound framebuffer, so it is read before the window's is bound
    // again.
    const bool ok = g.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void GlRenderer::DrawFrame(const FrameSource& frame) {
    m_stats     = {};
    // At least one pixel each way, so a window of 0 by 0 still gives a finite aspect ratio below.
    m_pixelSize = glm::max(frame.pixelSize, Vec2(1.0f));
    if (frame.scene)
        GatherScene(*frame.scene, m_pixelSize.x / m_pixelSize.y, m_tables.poses, m_list);
    else
        m_list.Clear();
    // Runs after the scene is gathered or cleared, because it takes this frame's world list as
    // input.
    GatherUi(frame, m_list, m_atlas.Font(), m_tables.icons, m_ui);
    auto& g = m_gl;
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Viewport(0, 0, static_cast<GLsizei>(m_pixelSize.x), static_cast<GLsizei>(m_pixelSize.y));
    const Color sky = m_list.look.sky;
    g.ClearColor(sky.x, sky.y, sky.z, 1.0f);
    // Clear obeys the depth mask: were it left off by an earlier pass, the old depths would
    // survive. The shadow map's clear in DrawWorld relies on this mask and clear depth too.
    g.DepthMask(GL_TRUE);
    g.ClearDepthf(1.0f);
    g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_list.hasCamera) DrawWorld();
    DrawUi();
    // Until here drawCalls holds the UI's calls alone; 12 world calls and 3 UI runs make 15.
    m_stats.drawCalls += m_stats.worldDrawCalls;
    m_stats.instances = m_list.InstanceCount();
    m_stats.uiQuads   = m_ui.QuadCount();
}

void GlRenderer::DrawWorld() {
    auto&           g        = m_gl;
    const DrawList& list     = m_list;
    const Mat4      viewProj = list.projection * list.view;

    // The sun's view: an orthographic box around where the camera looks, snapped to whole
    // shadow-map texels so that shadows do not shimmer while the camera follows the runner.
    const Vec3  sun       = list.look.sunDirection;
    // Half the width of the box, growing with the camera's distance: 20 away gives 22, while 5
    // gives the minimum of 10 and 50 the maximum of 40. A smaller box spends the same texels on
    // less ground, so its shadows are sharper.
    const float reach     = std::clamp(glm::length(list.cameraPosition - list.focus) * 1.1f, 10.0f, 40.0f);
    // lookAt breaks down when its up vector is parallel to the view direction, so a nearly
    // vertical sun takes z as up.
    const Vec3  up        = std::abs(sun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The eye stands 60 back along the light's path, so with a unit sun direction the depth range
    // of 1 to 140 below runs from 59 before the focus to 80 beyond it.
    Mat4        lightView = glm::lookAt(list.focus - sun * 60.0f, list.focus, up);
    // World size of one shadow texel. At a reach of 40 and 1024 texels it is 80 / 1024 = 0.078. If
    // the world's origin then lands at x = 0.20 in the light's view, it rounds to 3 texels, 0.234,
    // and the whole view shifts by 0.034. The shift is multiplied on the left so that it acts
    // along the light's own axes.
    const float texel     = 2.0f * reach / static_cast<float>(m_shadowSize);
    Vec4        origin    = lightView * Vec4(0, 0, 0, 1);
    lightView             = glm::translate(Mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                            std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                lightView;
    const Mat4 lightProj = glm::ortho(-reach, reach, -reach, reach, 1.0f, 140.0f);
    const Mat4 light     = lightProj * lightView;
    // The colour pass looks the map up in texture space.
    const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    // Applied right to left: project, halve, then add a half, so -1 becomes 0 and 1 becomes 1.
    const Mat4 lightTex  = toTexture * light;

    // Upload each batch once for both passes: opaque first, see-through after.
    std::array<GLsizei, kModelShapeCount> opaqueCount{};
    for (int s = 0; s < kModelShapeCount; ++s) {
        const auto& o = list.opaque[static_cast<size_t>(s)];
        const auto& t = list.transparent[static_cast<size_t>(s)];
        if (o.empty() && t.empty()) continue;
        m_upload.clear();
        m_upload.insert(m_upload.end(), o.begin(), o.end());
        m_upload.insert(m_upload.end(), t.begin(), t.end());
        g.BindBuffer(GL_ARRAY_BUFFER, m_shapes[static_cast<size_t>(s)].instances);
        g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_upload.size() * sizeof(ShapeInstance)),
                     m_upload.data(), GL_STREAM_DRAW);
        // Doubles as the index of the first see-through instance in the buffer. Shapes skipped
        // above keep 0.
        opaqueCount[static_cast<size_t>(s)] = static_cast<GLsizei>(o.size());
    }

    // Shadow pass.
    g.BindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    g.Viewport(0, 0, m_shadowSize, m_shadowSize);
    g.Clear(GL_DEPTH_BUFFER_BIT);
    m_programs.BeginShadow(g, light);
    for (int s = 0; s < kModelShapeCount; ++s) {
        // Draws the first n instances of the buffer, so the shadow casters must lie at the front
        // of the shape's opaque list.
        const auto n = static_cast<GLsizei>(list.casters[static_cast<size_t>(s)]);
        if (n == 0) continue;
        g.BindVertexArray(m_shapes[static_cast<size_t>(s)].shadowVao);
        g.DrawElementsInstanced(GL_TRIANGLES, m_shapes[static_cast<size_t>(s)].shadowIndexCount,
                                GL_UNSIGNED_SHORT, nullptr, n);
        ++m_stats.worldDrawCalls;
    }
    m_programs.EndShadow(g);

    // Colour pass.
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Viewport(0, 0, static_cast<GLsizei>(m_pixelSize.x), static_cast<GLsizei>(m_pixelSize.y));
    WorldUniforms uniforms;
    uniforms.viewProj      = viewProj;
    uniforms.lightTexture  = lightTex;
    uniforms.sunDirection  = sun;
    uniforms.sun           = Rgb(list.look.sunColor);
    uniforms.ambientTop    = Rgb(list.look.ambientTop);
    uniforms.ambientBottom = Rgb(list.look.ambientBottom);
    uniforms.camera        = list.cameraPosition;
    uniforms.shadowTexture = m_shadowTexture;
    uniforms.shadowSize    = m_shadowSize;
    m_programs.BeginWorld(g, uniforms);
    // All shapes' opaque instances go before any see-through ones, so that see-through surfaces
    // are drawn over a finished opaque scene.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) m_programs.BeginSeeThrough(g);
        for (int s = 0; s < kModelShapeCount; ++s) {
            const auto    i     = static_cast<size_t>(s);
            const GLsizei first = pass == 0 ? 0 : opaqueCount[i];
            const GLsizei n = pass == 0 ? opaqueCount[i] : static_cast<GLsizei>(list.transparent[i].size());
            if (n == 0) continue;
            g.BindVertexArray(m_shapes[i].vao);
            // GL ES 3.0 and GL 3.3 core have no draw call with a starting instance, so the
            // pointers are moved instead: with 5 opaque instances they begin 5 instances into the
            // buffer. With none, the pointers from BuildMeshes already fit.
            if (first > 0) {
                // The see-through part follows the opaque one in the same buffer.
                g.BindBuffer(GL_ARRAY_BUFFER, m_shapes[i].instances);
                const GLsizei is = sizeof(ShapeInstance);
                for (GLuint a = 0; a < 6; ++a)
                    g.VertexAttribPointer(
                        kAttrM0 + a, 4, GL_FLOAT, GL_FALSE, is,
                        reinterpret_cast<void*>(size_t(first) * sizeof(ShapeInstance) + size_t(16) * a));
            }
            g.DrawElementsInstanced(GL_TRIANGLES, m_shapes[i].indexCount, GL_UNSIGNED_SHORT, nullptr, n);
            // Pointers live in the vertex array and outlast the frame, so they go back to the
            // start; otherwise the next opaque pass would read from the wrong instance.
            if (first > 0) {
                const GLsizei is = sizeof(ShapeInstance);
                for (GLuint a = 0; a < 6; ++a)
                    g.VertexAttribPointer(kAttrM0 + a, 4, GL_FLOAT, GL_FALSE, is,
                                          reinterpret_cast<void*>(size_t(16) * a));
            }
            ++m_stats.worldDrawCalls;
        }
    }
    m_programs.EndWorld(g);
}

void GlRenderer::DrawUi() {
    if (m_ui.Empty()) return;
    auto& g = m_gl;
    m_programs.BeginUi(g, m_ui.viewport, m_atlasTexture);
    // Bound before the index buffer, whose binding belongs to whichever vertex array is current.
    g.BindVertexArray(m_uiVao);
    g.BindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_ui.vertices.size() * sizeof(UiVertex)),
                 m_ui.vertices.data(), GL_STREAM_DRAW);
    g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIbo);
    g.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_ui.indices.size() * sizeof(uint32_t)),
                 m_ui.indices.data(), GL_STREAM_DRAW);
    // In drawing order, one call for each run of quads drawn by the same program.
    for (const UiRun& run : m_ui.runs) {
        m_programs.UseUi(g, run.program);
        // A run's first and count are in indices, while GL wants a byte offset: a run starting at
        // index 600 begins at byte 2400.
        g.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(run.first) * sizeof(uint32_t)));
        ++m_stats.drawCalls;
    }
    m_programs.EndUi(g);
}

// Reads the bound framebuffer at the last frame's size; DrawFrame leaves the window's one bound.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    width  = static_cast<int>(m_pixelSize.x);
    height = static_cast<int>(m_pixelSize.y);
    if (width <= 0 || height <= 0) return false;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows go bottom up: turned over in place, so the frame is held once.
    const size_t         row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(row);
    // Rows are swapped from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3, and
    // row 2 stays where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba.data() + static_cast<size_t>(top) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(bottom) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // DrawFrame does not read the error flags, so an error raised while drawing also makes this
    // false.
    return m_gl.GetError() == GL_NO_ERROR;
}

} // namespace gym
