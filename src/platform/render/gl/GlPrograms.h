// GlPrograms: the renderer's shader programs and the GL state each pass draws with. The
// sources are built once for GL ES 3.0 or desktop GL 3.3 core, and every uniform's location is
// looked up once, when the program links (a uniform a program lacks is a start-up error, not a
// silent -1). A pass begins by setting its state and uniforms and ends by putting back what the
// next pass expects:
//
//     shadow:  BeginShadow(light) ... draws ... EndShadow()
//     world:   BeginWorld(uniforms) ... opaque draws ... BeginSeeThrough() ... EndWorld()
//     UI:      BeginUi(viewport, atlas) ... UseUi(program) and draws ... EndUi()
#pragma once

#include <string>

#include "platform/math/Math.h"
#include "platform/render/UiDrawList.h"
#include "platform/render/gl/Gl.h"

namespace gym {

// Attribute places shared by the world and shadow programs: the shape's vertex, then the
// instance (four columns of its matrix, its size, its colour).
enum : GLuint { kAttrPos = 0, kAttrNormal = 1, kAttrCap = 2, kAttrM0 = 3, kAttrSize = 7, kAttrColor = 8 };

// What the world's colour pass is lit and seen with.
struct WorldUniforms {
    Mat4   viewProj{1.0f};
    Mat4   lightTexture{1.0f};                               ///< world to shadow-map texture space (0..1)
    Vec3   sunDirection{0.0f};                               ///< where light travels
    Vec3   sun{0.0f}, ambientTop{0.0f}, ambientBottom{0.0f}; ///< linear light
    Vec3   camera{0.0f};
    GLuint shadowTexture = 0;
    int    shadowSize    = 1;     ///< texels across
    bool   mirrored      = false; ///< the projection turns the meshes' winding round
};

class GlPrograms {
public:
    // Compiles and links every program and looks its uniforms up; false with the reason.
    bool Build(const gl::Functions& g, bool isEs, std::string& error);
    void Destroy(const gl::Functions& g);

    void BeginShadow(const gl::Functions& g, const Mat4& light) const;
    void EndShadow(const gl::Functions& g) const;
    void BeginWorld(const gl::Functions& g, const WorldUniforms& u) const;
    void BeginSeeThrough(const gl::Functions& g) const;
    void EndWorld(const gl::Functions& g) const;
    void BeginUi(const gl::Functions& g, Vec2 viewport, GLuint atlasTexture) const;
    void UseUi(const gl::Functions& g, UiProgram program) const;
    void EndUi(const gl::Functions& g) const;

private:
    struct World {
        GLuint id       = 0;
        GLint  viewProj = -1, light = -1, sunDir = -1, sun = -1, ambientTop = -1, ambientBottom = -1,
              camera = -1, shadow = -1, shadowTexel = -1;
    } m_world;
    struct Shadow {
        GLuint id    = 0;
        GLint  light = -1;
    } m_shadow;
    struct Ui {
        GLuint id       = 0;
        GLint  viewport = -1, atlas = -1;
    } m_ui, m_uiPlain;
};

} // namespace gym
