// GlRenderer: the game's renderer on OpenGL ES 3.0 (or desktop GL 3.3 core). The world is drawn
// in two passes, each one instanced draw call per shape: a shadow map from the sun, then the
// colour pass (gamma-correct: colours are decoded to linear light, lit by the sun and a soft
// sky/floor ambient, and encoded again). The UI follows in drawing order: rounded rectangles,
// drawn icons, fills and text from the glyph atlas, a draw call for each run of quads that
// one of its two programs (plain shapes and glyphs, or icons) draws.
//
//     GlRenderer renderer(SDL_GL_GetProcAddress, isEs);
//     if (!renderer.Init(fontFile, error)) ...
//     renderer.DrawFrame(frame);
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlyphAtlas.h"

namespace gym {

class GlRenderer final : public Renderer {
public:
    GlRenderer(gl::ProcLoader loader, bool isEs) : m_loader(loader), m_isEs(isEs) {}
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&)            = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Loads the GL functions, builds shaders, meshes and the glyph atlas; false with the reason.
    bool Init(const std::filesystem::path& fontFile, std::string& error);

    void        DrawFrame(const FrameSource& frame) override;
    RenderStats Stats() const override { return m_stats; }
    bool        ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    // Waits until the GPU has finished what was drawn (benchmarks).
    void Finish() { m_gl.Finish(); }

    const DrawList&    LastList() const { return m_list; }
    const std::string& Description() const { return m_description; } ///< GL version and renderer

    // Icons the UI draws by name; any other name is a plain rounded rectangle.
    static int IconKind(std::string_view icon);

private:
    struct UiVertex {
        float pos[3], local[2], uv[2], color[4], kind[4], size[2];
    };

    bool BuildPrograms(std::string& error);
    void BuildMeshes();
    bool BuildShadowTarget();
    void DrawWorld(const FrameSource& frame);
    void DrawUi(const FrameSource& frame);
    void AddQuad(const Vec2 corners[4], const Vec2 local[4], const Vec2 uv[4], const Color& color, const Vec4& kind,
                 Vec2 size);
    void AddImage(const PixelRect& rect, const glm::mat3& transform, const Color& color, int kind, float fill,
                  int fillDirection, float radius);
    // The depth a UI element is drawn at: its world label's point, or -1 (in front).
    float LabelDepth(const SceneObject& element) const;
    void AddText(std::string_view text, const PixelRect& rect, const glm::mat3& transform, float pixelHeight,
                 Vec2 align, const Color& color);

    gl::ProcLoader m_loader;
    bool           m_isEs;
    gl::Functions  m_gl;
    GlyphAtlas     m_atlas;
    std::string    m_description;

    GLuint m_worldProgram = 0, m_shadowProgram = 0, m_uiProgram = 0, m_uiPlainProgram = 0;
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
    std::vector<UiVertex> m_uiVertices;
    std::vector<uint32_t> m_uiIndices;
    struct UiRun {
        bool    plain; ///< rectangles and glyphs only: the cheaper program
        GLsizei first, count; ///< indices
    };
    std::vector<UiRun>    m_uiRuns;
    RenderStats           m_stats;
    float                 m_uiDepth = -1.0f; ///< of the quads being added
    Vec2                  m_pixelSize{1.0f};
};

} // namespace gym
