/*
 * Holds the GLSL sources of the shadow, world and UI passes, builds them into four programs and
 * sets the GL state each pass draws with. Build must succeed before any Begin call, because those
 * use the program ids and uniform locations it stores. The calls pair up: BeginShadow with
 * EndShadow, BeginWorld (then BeginSeeThrough for blended models) with EndWorld, BeginUi with
 * EndUi, with UseUi before each run. GL state is shared, so a pass inherits whatever the one
 * before left set and it does not set itself. Binding framebuffers and vertex arrays and issuing
 * the draws is left to the caller.
 */
#include "platform/render/gl/GlPrograms.h"

#include <glm/gtc/type_ptr.hpp>

namespace gym {

namespace {

// Put in front of both the world and the shadow vertex shader, so the two passes place a shape
// identically. Normals are divided by the stretch, not multiplied, to stay perpendicular to the
// surface; the floor of 1e-4 keeps a flat size from dividing by zero. For a capsule sized (1, 3,
// 1), r is 0.5 and a vertex with aCap 1 moves up by 1.5 - 0.5 = 1, so the middle grows while the
// caps stay round.
constexpr const char* kShapeVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCap;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iSize;
layout(location = 8) in vec4 iColor;

// The unit shape stretched to the model's size; a capsule keeps round caps.
vec3 ShapeLocal(out vec3 n) {
    vec3 s = max(iSize.xyz, vec3(1e-4));
    if (aCap != 0.0) {
        float r = 0.5 * min(s.x, s.z);
        n = normalize(aNormal / vec3(s.x, 2.0 * r, s.z));
        return vec3(aPos.x * s.x, aPos.y * 2.0 * r + aCap * max(0.0, 0.5 * s.y - r), aPos.z * s.z);
    }
    n = normalize(aNormal / s);
    return aPos * s;
}
)";

// Faces are lit per vertex: the shapes are low-poly and mostly flat, so the light is all but
// constant across a face, and a software rasterizer pays for every instruction per pixel. The
// vertex gives the face's colour in full sun and in shadow (encoded for display); the pixel
// only looks up the shadow map and blends the two.
constexpr const char* kWorldVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uLight; // world to shadow-map texture space (0..1)
uniform vec3 uSunDir;
uniform vec3 uSun;
uniform vec3 uAmbientTop;
uniform vec3 uAmbientBottom;
uniform vec3 uCamera;
out vec3 vLit;
out vec3 vShade;
out float vAlpha;
out vec3 vLight;
vec3 Display(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 local;
    vec4 world = m * vec4(ShapeLocal(local), 1.0);
    vec3 n = normalize(mat3(m) * local);
    vec3 base = pow(iColor.rgb, vec3(2.2)); // authored colours are display colours
    float ndl = max(dot(n, -uSunDir), 0.0);
    vec3 ambient = mix(uAmbientBottom, uAmbientTop, n.y * 0.5 + 0.5);
    vec3 v = normalize(uCamera - world.xyz);
    float edge = clamp(1.0 - dot(n, v), 0.0, 1.0); // a light rim where the face turns away
    vec3 always = base * (ambient * 0.55 + edge * edge * edge * 0.25);
    vec3 sun = base * uSun * ndl * 0.8;
    vLit = Display(always + sun);
    vShade = Display(always + sun * 0.35);
    vAlpha = iColor.a;
    // Looked up a little off the surface, so that flat floors do not shadow themselves.
    vec4 l = uLight * vec4(world.xyz + n * 0.02, 1.0);
    vLight = l.xyz / l.w;
    vLight.z -= 0.0008 + 0.0025 * (1.0 - ndl);
    gl_Position = uViewProj * world;
    if (iSize.w > 1.5) gl_Position = vec4(2.0, 2.0, 2.0, 1.0); // a shadow alone: outside the view
}
)";

// The depth compared is vLight.z, already biased in the vertex shader. A sampler2DShadow needs a
// texture with depth comparison switched on, or its results are undefined. One lookup fully lit
// and one fully dark give lit = 0.5, halfway between the two colours.
constexpr const char* kWorldFragment = R"(
uniform highp sampler2DShadow uShadow;
uniform vec2 uShadowTexel; // one texel of the shadow map
in vec3 vLit;
in vec3 vShade;
in float vAlpha;
in vec3 vLight;
out vec4 oColor;
void main() {
    // Two lookups half a texel either side of the point along a diagonal, each filtered 2x2
    // by the compare's linear filter: together a 3x3 tent, so the map's texels no longer draw
    // a staircase along the edges (one lookup more than the plain filter; a software
    // rasterizer pays each for every pixel). Outside the map everything is lit; faces turned
    // from the sun have no sunlit colour to lose.
    float lit = 1.0;
    if (vLight.x > 0.0 && vLight.x < 1.0 && vLight.y > 0.0 && vLight.y < 1.0 && vLight.z < 1.0) {
        vec2 d = uShadowTexel * vec2(0.5, -0.5);
        lit = 0.5 * (texture(uShadow, vec3(vLight.xy + d, vLight.z)) + texture(uShadow, vec3(vLight.xy - d, vLight.z)));
    }
    oColor = vec4(mix(vShade, vLit, lit), vAlpha);
}
)";

constexpr const char* kShadowVertex = R"(
uniform mat4 uLight;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 n;
    gl_Position = uLight * (m * vec4(ShapeLocal(n), 1.0));
}
)";

// Nothing is written by hand: the pass needs only the depth the rasterizer stores.
constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Flips y, as window pixels run down and clip space up: in an 800 by 600 window, (200, 150)
// becomes (-0.5, 0.5). With w at 1, the depth passes through unchanged.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPos; // window pixels; z: depth (-1 on top of everything)
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aKind;
layout(location = 5) in vec2 aSize;
uniform vec2 uViewport;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out vec4 vKind;
out vec2 vSize;
void main() {
    vLocal = aLocal; vUv = aUv; vColor = aColor; vKind = aKind; vSize = aSize;
    gl_Position = vec4(aPos.x / uViewport.x * 2.0 - 1.0, 1.0 - aPos.y / uViewport.y * 2.0, aPos.z, 1.0);
}
)";

// What both UI fragment programs read: the atlas and the quad's values from the UI vertex shader.
constexpr const char* kUiFragmentInputs = R"(
uniform sampler2D uAtlas;
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in vec4 vKind;
in vec2 vSize;
out vec4 oColor;
)";

// Kinds (UiShape): 0 rectangle, 1 glyph, 2 circle, 3 speech bubble, 4 can, 5 bottle, 6 star,
// 7 disc with a rim, 8 ring.
constexpr const char* kUiFragment = R"(float Box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Star(vec2 p, float r) {
    const float k = 0.38;
    float a = atan(p.x, -p.y);
    float seg = 6.2831853 / 5.0;
    float m = mod(a + seg * 0.5, seg) - seg * 0.5;
    vec2 q = length(p) * vec2(abs(sin(m)), cos(m));
    vec2 tip = vec2(0.0, r), inner = vec2(sin(seg * 0.5), cos(seg * 0.5)) * r * k;
    vec2 e = inner - tip, w = q - tip;
    float h = clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
    float d = length(w - e * h);
    return (e.x * w.y - e.y * w.x) > 0.0 ? -d : d;
}
void main() {
    int kind = int(vKind.x + 0.5);
    // Glyphs and plain rectangles are most of the UI: they take the short ways out.
    if (kind == 1) {
        oColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
        return;
    }
    float fill = vKind.y;
    int dir = int(vKind.z + 0.5);
    if (fill < 0.999) {
        if (dir == 0 && vLocal.x > fill) discard;
        if (dir == 1 && vLocal.x < 1.0 - fill) discard;
        if (dir == 2 && vLocal.y > fill) discard;
        if (dir == 3 && vLocal.y < 1.0 - fill) discard;
        if (dir == 4) {
            vec2 c = vLocal - 0.5;
            float a = atan(c.x, -c.y) / 6.2831853;
            if (a < 0.0) a += 1.0;
            if (a > fill) discard;
        }
    }
    vec2 p = (vLocal - 0.5) * vSize;
    vec2 h = vSize * 0.5;
    float s = min(h.x, h.y);
    if (kind == 0) {
        float cover = clamp(0.5 - Box(p, h, min(vKind.w, s)), 0.0, 1.0);
        if (cover <= 0.0) discard;
        oColor = vec4(vColor.rgb, vColor.a * cover);
        return;
    }
    float d;
    float shade = 1.0;
    if (kind == 2) {
        d = length(p) - s;
    } else if (kind == 3) {
        d = Box(p - vec2(0.0, -h.y * 0.08), vec2(h.x, h.y * 0.92), min(h.x, h.y) * 0.5);
        vec2 t = p - vec2(0.0, h.y * 0.7);
        d = min(d, max(abs(t.x) * 1.2 + t.y * 0.8 - h.y * 0.18, -t.y - h.y * 0.2));
    } else if (kind == 4) {
        d = Box(p, vec2(s * 0.55, s * 0.92), s * 0.18);
        if (abs(p.y) < s * 0.22) shade = 1.35;
        if (p.y < -s * 0.72) shade = 0.7;
        if (abs(p.x + p.y * 0.35) < s * 0.09 && abs(p.y) < s * 0.2) shade = 0.5;
    } else if (kind == 5) {
        d = Box(p - vec2(0.0, s * 0.22), vec2(s * 0.48, s * 0.7), s * 0.2);
        d = min(d, Box(p - vec2(0.0, -s * 0.62), vec2(s * 0.22, s * 0.2), s * 0.05));
        if (p.y < -s * 0.7) shade = 0.55;
        if (abs(p.y - s * 0.2) < s * 0.16) shade = 1.3;
    } else if (kind == 6) {
        d = Star(p, s);
    } else if (kind == 7) {
        d = length(p) - s;
        if (length(p) < s * 0.72) shade = 0.85;
        if (length(p) < s * 0.6) shade = 1.08;
    } else if (kind == 8) {
        d = abs(length(p) - s * 0.85) - s * 0.15;
    } else {
        d = Box(p, h, min(vKind.w, s));
    }
    float cover = clamp(0.5 - d, 0.0, 1.0);
    if (cover <= 0.0) discard;
    oColor = vec4(min(vColor.rgb * shade, vec3(1.0)), vColor.a * cover);
}
)";

// Rectangles (rounded, filled straight) and glyphs: most of the UI, and all of a full-window
// shade. A software rasterizer runs every branch of a shader for every pixel, so these are
// drawn by a program of their own, without the icons' shapes.
constexpr const char* kUiPlainFragment = R"(void main() {
    float fill = vKind.y;
    int dir = int(vKind.z + 0.5);
    if (fill < 0.999) {
        if (dir == 0 && vLocal.x > fill) discard;
        if (dir == 1 && vLocal.x < 1.0 - fill) discard;
        if (dir == 2 && vLocal.y > fill) discard;
        if (dir == 3 && vLocal.y < 1.0 - fill) discard;
    }
    vec2 h = vSize * 0.5;
    vec2 q = abs((vLocal - 0.5) * vSize) - h + min(vKind.w, min(h.x, h.y));
    float box = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - min(vKind.w, min(h.x, h.y));
    float cover = vKind.x > 0.5 ? texture(uAtlas, vUv).r : clamp(0.5 - box, 0.0, 1.0);
    if (cover <= 0.0) discard;
    oColor = vec4(vColor.rgb, vColor.a * cover);
}
)";

} // namespace

// Compiles and links the four programs, then looks up their uniforms; the first failure stops it
// and is described in error. Ids made by then stay in the members, even that of a program that
// failed to link, so Destroy must be called after a failure too, and before building again, as new
// ids overwrite the old.
bool GlPrograms::Build(const gl::Functions& g, bool isEs, std::string& error) {
    // The version line has to come first in a shader, so this goes before every source. ES
    // fragment shaders have no default float precision and would not compile without one.
    const std::string header =
        isEs ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    // Deletes the shader itself when it fails, so the caller has to clean up only shaders that
    // compiled.
    auto compile = [&](const char* name, GLenum type, const std::string& source, GLuint& out) {
        out              = g.CreateShader(type);
        const char* text = source.c_str();
        g.ShaderSource(out, 1, &text, nullptr);
        g.CompileShader(out);
        GLint ok = 0;
        g.GetShaderiv(out, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            // Zeroed, so the message stays a valid string if the driver writes nothing; a longer
            // log is cut off.
            char log[2048] = {};
            g.GetShaderInfoLog(out, sizeof log, nullptr, log);
            error = std::string("the ") + name + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                    " shader does not compile: " + log;
            g.DeleteShader(out);
        }
        return ok != 0;
    };
    auto link = [&](const char* name, const std::string& vs, const std::string& fs, GLuint& program) {
        GLuint v = 0, f = 0;
        if (!compile(name, GL_VERTEX_SHADER, header + vs, v)) return false;
        if (!compile(name, GL_FRAGMENT_SHADER, header + fs, f)) {
            g.DeleteShader(v);
            return false;
        }
        program = g.CreateProgram();
        g.AttachShader(program, v);
        g.AttachShader(program, f);
        g.LinkProgram(program);
        // An attached shader is only marked for deletion here; it goes when its program is
        // deleted.
        g.DeleteShader(v);
        g.DeleteShader(f);
        GLint ok = 0;
        g.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            g.GetProgramInfoLog(program, sizeof log, nullptr, log);
            error = std::string("the ") + name + " shader program does not link: " + log;
        }
        return ok != 0;
    };
    error.clear();
    if (!link("world", std::string(kShapeVertex) + kWorldVertex, kWorldFragment, m_world.id) ||
        !link("shadow", std::string(kShapeVertex) + kShadowVertex, kShadowFragment, m_shadow.id) ||
        !link("UI", kUiVertex, std::string(kUiFragmentInputs) + kUiFragment, m_ui.id) ||
        !link("plain UI", kUiVertex, std::string(kUiFragmentInputs) + kUiPlainFragment, m_uiPlain.id))
        return false;
    // The compiler's own tables (every built-in function, which the driver keeps once a shader
    // has been compiled) go once the programs are linked: 5 MiB of the window's peak memory.
    if (g.ReleaseShaderCompiler) g.ReleaseShaderCompiler();
    // location is a reference into the members, so the loop below stores each result straight
    // where the Begin calls read it. The id is a copy, which is why the table is filled only after
    // linking.
    struct Uniform {
        const char* program;
        GLuint      id;
        const char* name;
        GLint&      location;
    };
    const Uniform uniforms[] = {
        {"world", m_world.id, "uViewProj", m_world.viewProj},
        {"world", m_world.id, "uLight", m_world.light},
        {"world", m_world.id, "uSunDir", m_world.sunDir},
        {"world", m_world.id, "uSun", m_world.sun},
        {"world", m_world.id, "uAmbientTop", m_world.ambientTop},
        {"world", m_world.id, "uAmbientBottom", m_world.ambientBottom},
        {"world", m_world.id, "uCamera", m_world.camera},
        {"world", m_world.id, "uShadow", m_world.shadow},
        {"world", m_world.id, "uShadowTexel", m_world.shadowTexel},
        {"shadow", m_shadow.id, "uLight", m_shadow.light},
        {"UI", m_ui.id, "uViewport", m_ui.viewport},
        {"UI", m_ui.id, "uAtlas", m_ui.atlas},
        {"plain UI", m_uiPlain.id, "uViewport", m_uiPlain.viewport},
        {"plain UI", m_uiPlain.id, "uAtlas", m_uiPlain.atlas},
    };
    for (const Uniform& u : uniforms) {
        u.location = g.GetUniformLocation(u.id, u.name);
        // Compilers drop uniforms that do not affect the output, and those report -1 as well: a
        // uniform listed above but unused in its shader makes Build fail.
        if (u.location < 0) {
            error = std::string("the ") + u.program + " shader program has no uniform " + u.name;
            return false;
        }
    }
    return true;
}

void GlPrograms::Destroy(const gl::Functions& g) {
    // A null pointer means the functions were not loaded, so no program can exist.
    if (!g.DeleteProgram) return;
    // Clearing each id makes a second call harmless and lets Build run again.
    for (GLuint* id : {&m_world.id, &m_shadow.id, &m_ui.id, &m_uiPlain.id}) {
        if (*id) g.DeleteProgram(*id);
        *id = 0;
    }
}

// Takes the matrix from world to the light's clip space. The caller binds the shadow map's
// framebuffer and sets the viewport.
void GlPrograms::BeginShadow(const gl::Functions& g, const Mat4& light) const {
    g.Enable(GL_DEPTH_TEST);
    g.DepthFunc(GL_LEQUAL);
    g.Disable(GL_BLEND);
    // The shapes are closed: the faces turned to the sun give the nearest depth, the others
    // need not be rasterized.
    g.Enable(GL_CULL_FACE);
    g.CullFace(GL_BACK);
    // A mirroring matrix swaps the winding seen on screen; with a fixed front face, the faces
    // towards the sun would then be culled instead of the far ones.
    g.FrontFace(glm::determinant(light) > 0.0f ? GL_CW : GL_CCW);
    g.Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, more on steep slopes, so that lit
    // surfaces do not shadow themselves. It works together with the bias in the world vertex
    // shader, so tune the two together.
    g.PolygonOffset(1.5f, 2.0f);
    g.UseProgram(m_shadow.id);
    g.UniformMatrix4fv(m_shadow.light, 1, GL_FALSE, glm::value_ptr(light));
}

// Only the offset is undone, as it would shift the world's depths too. The depth test, its
// function and culling stay set.
void GlPrograms::EndShadow(const gl::Functions& g) const { g.Disable(GL_POLYGON_OFFSET_FILL); }

// Sets neither the depth test nor blending: both must already be right, as BeginShadow leaves
// them.
void GlPrograms::BeginWorld(const gl::Functions& g, const WorldUniforms& u) const {
    // Back faces are culled: the see-through models then show no inner side that would
    // flicker against the floor it lies on.
    g.Enable(GL_CULL_FACE);
    g.CullFace(GL_BACK);
    // Meshes wind counter-clockwise seen from outside; a camera whose projection mirrors
    // (the determinant of a right-handed one is negative) sees them clockwise.
    g.FrontFace(glm::determinant(u.viewProj) > 0.0f ? GL_CW : GL_CCW);
    // Uniform calls act on the program in use, so this comes before them.
    g.UseProgram(m_world.id);
    g.UniformMatrix4fv(m_world.viewProj, 1, GL_FALSE, glm::value_ptr(u.viewProj));
    g.UniformMatrix4fv(m_world.light, 1, GL_FALSE, glm::value_ptr(u.lightTexture));
    g.Uniform3f(m_world.sunDir, u.sunDirection.x, u.sunDirection.y, u.sunDirection.z);
    g.Uniform3f(m_world.sun, u.sun.x, u.sun.y, u.sun.z);
    g.Uniform3f(m_world.ambientTop, u.ambientTop.x, u.ambientTop.y, u.ambientTop.z);
    g.Uniform3f(m_world.ambientBottom, u.ambientBottom.x, u.ambientBottom.y, u.ambientBottom.z);
    g.Uniform3f(m_world.camera, u.camera.x, u.camera.y, u.camera.z);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, u.shadowTexture);
    // The texture unit's number, not the texture's id.
    g.Uniform1i(m_world.shadow, 0);
    // shadowSize must not be zero. At 1024 a texel is 1/1024, and the fragment shader steps half
    // of that either way.
    const float texel = 1.0f / static_cast<float>(u.shadowSize);
    g.Uniform2f(m_world.shadowTexel, texel, texel);
}

// Comes after the solid models and keeps the world program and its uniforms. The depth test still
// hides what lies behind solid models, but with depth writes off the see-through ones do not cut
// each other out.
void GlPrograms::BeginSeeThrough(const gl::Functions& g) const {
    g.Enable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.75.
    g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.DepthMask(GL_FALSE);
}

void GlPrograms::EndWorld(const gl::Functions& g) const {
    // Must be restored even if nothing more is drawn: a depth clear obeys this mask and would
    // otherwise do nothing.
    g.DepthMask(GL_TRUE);
    g.Disable(GL_BLEND);
    g.Disable(GL_CULL_FACE);
    g.FrontFace(GL_CCW);
    g.BindVertexArray(0);
}

void GlPrograms::BeginUi(const gl::Functions& g, Vec2 viewport, GLuint atlasTexture) const {
    // Tested against the world's depth, not written: screen UI lies in front of everything,
    // world labels where their points are.
    g.Enable(GL_DEPTH_TEST);
    g.DepthFunc(GL_LEQUAL);
    // Quads at equal depth then layer purely by drawing order, and a label's transparent corners
    // hide nothing drawn later.
    g.DepthMask(GL_FALSE);
    // Quad corners run clockwise on screen, from top left to top right to bottom right, so culling
    // with the usual front face would remove them.
    g.Disable(GL_CULL_FACE);
    g.Enable(GL_BLEND);
    g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, atlasTexture);
    // Uniforms belong to a program, so both get them once here and switching between runs costs
    // only UseUi. The plain program is left in use, so call UseUi before the first run as well.
    for (const Ui* ui : {&m_ui, &m_uiPlain}) {
        g.UseProgram(ui->id);
        g.Uniform2f(ui->viewport, viewport.x, viewport.y);
        g.Uniform1i(ui->atlas, 0);
    }
}

void GlPrograms::UseUi(const gl::Functions& g, UiProgram program) const {
    g.UseProgram(program == UiProgram::Plain ? m_uiPlain.id : m_ui.id);
}

// Turns depth writes back on for the next frame's clear and world; the depth test stays enabled.
void GlPrograms::EndUi(const gl::Functions& g) const {
    g.BindVertexArray(0);
    g.Disable(GL_BLEND);
    g.DepthMask(GL_TRUE);
}

} // namespace gym
