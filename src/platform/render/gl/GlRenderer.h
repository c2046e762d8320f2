// GlRenderer: the game's renderer on OpenGL ES 3.0 (or desktop GL 3.3 core). It draws only
// draw data: the world's DrawList and the UI's UiDrawList, gathered from the scene and the laid
// out UI by the render layer. The world is drawn in two passes, each one instanced draw call
// per shape: a shadow map from the sun, then the colour pass (gamma-correct: colours are decoded
// to linear light, lit by the sun and a soft sky/floor ambient, and encoded again). The UI's
// quads follow in drawing order, a draw call for each run of one of its two programs (plain
// shapes and glyphs, or icons). The programs and their GL state are GlPrograms'.
//
//     GlRenderer renderer(SDL_GL_GetProcAddress, isEs);
//     if (!renderer.Init(fontFile, assetsDir, error)) ...   // a failed start-up says why
//     renderer.DrawFrame(frame);
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlPrograms.h"
#include "platform/render/gl/GlyphAtlas.h"

namespace gym {

class GlRenderer final : public Renderer {
public:
    GlRenderer(gl::ProcLoader loader, bool isEs) : m_loader(loader), m_isEs(isEs) {}
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&)            = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Loads the GL functions, the render tables of `assetsDir` (RenderTables), builds the
    // programs, meshes, shadow map and glyph atlas; false with the reason, a GL error included.
    bool Init(const std::filesystem::path& fontFile, const std::filesystem::path& assetsDir,
              std::string& error);

    void        DrawFrame(const FrameSource& frame) override;
    RenderStats Stats() const override { return m_stats; }
    bool        ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    // Waits until the GPU has finished what was drawn (benchmarks).
    void Finish() { m_gl.Finish(); }

    const DrawList&     LastList() const { return m_list; }
    const UiDrawList&   LastUi() const { return m_ui; }
    const RenderTables& Tables() const { return m_tables; }
    const UiFont&       Font() const { return m_atlas.Font(); }
    const std::string&  Description() const { return m_description; } ///< GL version and renderer

private:
    void BuildMeshes();
    bool BuildShadowTarget();
    void BuildUiBuffers();
    // False, with the error and what was being done, when GL reports one.
    bool Check(const char* doing, std::string& error);
    void DrawWorld();
    void DrawUi();

    gl::ProcLoader m_loader;
    bool           m_isEs;
    gl::Functions  m_gl;
    GlyphAtlas     m_atlas;
    std::string    m_description;

    RenderTables m_tables;
    GlPrograms   m_programs;
    struct ShapeBuffers {
        GLuint  vao = 0, vertices = 0, indices = 0, instances = 0;
        GLuint  shadowVao = 0, shadowVertices = 0, shadowIndices = 0; ///< the coarse mesh
        GLsizei indexCount = 0, shadowIndexCount = 0;
    };
    std::array<ShapeBuffers, kModelShapeCount> m_shapes;
    GLuint                                     m_uiVao = 0, m_uiVbo = 0, m_uiIbo = 0, m_atlasTexture = 0;
    GLuint                                     m_shadowFbo = 0, m_shadowTexture = 0;
    int                                        m_shadowSize = 1024;

    DrawList                   m_list;
    std::vector<ShapeInstance> m_upload; ///< one batch as sent to the GPU, kept between frames
    UiDrawList                 m_ui;
    RenderStats                m_stats;
    Vec2                       m_pixelSize{1.0f};
};

} // namespace gym
