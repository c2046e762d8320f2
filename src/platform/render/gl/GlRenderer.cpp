#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/Shapes.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WorldLabel.h"

namespace gym {

namespace {

// Attribute places shared by the world and shadow programs.
enum : GLuint { kPos = 0, kNormal = 1, kCap = 2, kM0 = 3, kSize = 7, kColor = 8 };

const char* kShapeVertex = R"(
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
const char* kWorldVertex = R"(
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

const char* kWorldFragment = R"(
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

const char* kShadowVertex = R"(
uniform mat4 uLight;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 n;
    gl_Position = uLight * (m * vec4(ShapeLocal(n), 1.0));
}
)";

const char* kShadowFragment = R"(
void main() {}
)";

const char* kUiVertex = R"(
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

// Kinds: 0 rectangle, 1 glyph, 2 circle, 3 speech bubble, 4 drink can, 5 water bottle,
// 6 star badge, 7 coin, 8 ring.
const char* kUiFragment = R"(
uniform sampler2D uAtlas;
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in vec4 vKind;
in vec2 vSize;
out vec4 oColor;
float Box(vec2 p, vec2 b, float r) {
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
const char* kUiPlainFragment = R"(
uniform sampler2D uAtlas;
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in vec4 vKind;
in vec2 vSize;
out vec4 oColor;
void main() {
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

// Light colours are given as display colours; the shader works in linear light.
Vec3 Rgb(const Color& c) { return glm::pow(glm::max(Vec3(c), Vec3(0.0f)), Vec3(2.2f)); }

} // namespace

int GlRenderer::IconKind(std::string_view icon) {
    struct Entry {
        std::string_view name;
        int              kind;
    };
    static constexpr Entry kIcons[] = {
        {"circle", 2},      {"joystick", 2},     {"bubble", 3}, {"energy-drink", 4}, {"drink", 4},
        {"water-bottle", 5}, {"water", 5},       {"badge", 6},  {"star", 6},        {"coin", 7},
        {"money", 7},       {"ring", 8},
    };
    for (const Entry& e : kIcons) {
        if (e.name == icon) return e.kind;
    }
    return 0;
}

GlRenderer::~GlRenderer() {
    if (!m_gl.DeleteProgram) return;
    auto& g = m_gl;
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
    g.DeleteProgram(m_worldProgram);
    g.DeleteProgram(m_shadowProgram);
    g.DeleteProgram(m_uiProgram);
    g.DeleteProgram(m_uiPlainProgram);
}

bool GlRenderer::Init(const std::filesystem::path& fontFile, std::string& error) {
    const char* missing = nullptr;
    if (!gl::Load(m_loader, m_gl, missing)) {
        error = std::string("the GL context lacks ") + missing;
        return false;
    }
    auto str      = [&](GLenum e) { const auto* s = m_gl.GetString(e); return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?"); };
    m_description = str(GL_VERSION) + " on " + str(GL_RENDERER);
    if (!m_atlas.Load(fontFile, error)) return false;
    if (!BuildPrograms(error)) return false;
    BuildMeshes();
    if (!BuildShadowTarget()) {
        error = "the shadow map cannot be made on this GL context";
        return false;
    }
    auto& g = m_gl;
    g.GenTextures(1, &m_atlasTexture);
    g.BindTexture(GL_TEXTURE_2D, m_atlasTexture);
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kWidth, GlyphAtlas::kHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 m_atlas.Pixels().data());
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    g.GenVertexArrays(1, &m_uiVao);
    g.GenBuffers(1, &m_uiVbo);
    g.GenBuffers(1, &m_uiIbo);
    g.BindVertexArray(m_uiVao);
    g.BindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIbo);
    const GLsizei stride   = sizeof(UiVertex);
    const int     counts[] = {3, 2, 2, 4, 4, 2};
    size_t        offset   = 0;
    for (GLuint i = 0; i < 6; ++i) {
        g.EnableVertexAttribArray(i);
        g.VertexAttribPointer(i, counts[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += sizeof(float) * static_cast<size_t>(counts[i]);
    }
    g.BindVertexArray(0);
    return g.GetError() == GL_NO_ERROR || true;
}

bool GlRenderer::BuildPrograms(std::string& error) {
    auto& g = m_gl;
    const std::string header = m_isEs ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                      : "#version 330 core\n";
    auto compile = [&](GLenum type, const std::string& source, GLuint& out) {
        out               = g.CreateShader(type);
        const char* text  = source.c_str();
        g.ShaderSource(out, 1, &text, nullptr);
        g.CompileShader(out);
        GLint ok = 0;
        g.GetShaderiv(out, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            g.GetShaderInfoLog(out, sizeof log, nullptr, log);
            error = std::string("a shader does not compile: ") + log;
        }
        return ok != 0;
    };
    auto link = [&](const std::string& vs, const std::string& fs, GLuint& program) {
        GLuint v = 0, f = 0;
        if (!compile(GL_VERTEX_SHADER, header + vs, v) || !compile(GL_FRAGMENT_SHADER, header + fs, f)) return false;
        program = g.CreateProgram();
        g.AttachShader(program, v);
        g.AttachShader(program, f);
        g.LinkProgram(program);
        g.DeleteShader(v);
        g.DeleteShader(f);
        GLint ok = 0;
        g.GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            g.GetProgramInfoLog(program, sizeof log, nullptr, log);
            error = std::string("a shader program does not link: ") + log;
        }
        return ok != 0;
    };
    return link(std::string(kShapeVertex) + kWorldVertex, kWorldFragment, m_worldProgram) &&
           link(std::string(kShapeVertex) + kShadowVertex, kShadowFragment, m_shadowProgram) &&
           link(kUiVertex, kUiFragment, m_uiProgram) && link(kUiVertex, kUiPlainFragment, m_uiPlainProgram);
}

void GlRenderer::BuildMeshes() {
    auto& g = m_gl;
    for (int shape = 0; shape < kModelShapeCount; ++shape) {
        ShapeBuffers& s = m_shapes[static_cast<size_t>(shape)];
        g.GenBuffers(1, &s.instances);
        // The colour pass draws the full mesh, the shadow pass a coarse one from the same
        // instances.
        for (const bool coarse : {false, true}) {
            const ShapeMesh mesh  = BuildShapeMesh(shape, coarse);
            GLuint&         vao   = coarse ? s.shadowVao : s.vao;
            GLuint&         verts = coarse ? s.shadowVertices : s.vertices;
            GLuint&         index = coarse ? s.shadowIndices : s.indices;
            (coarse ? s.shadowIndexCount : s.indexCount) = static_cast<GLsizei>(mesh.indices.size());
            g.GenBuffers(1, &verts);
            g.GenBuffers(1, &index);
            g.GenVertexArrays(1, &vao);
            g.BindVertexArray(vao);
            g.BindBuffer(GL_ARRAY_BUFFER, verts);
            g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(ShapeVertex)),
                         mesh.vertices.data(), GL_STATIC_DRAW);
            g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, index);
            g.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint16_t)),
                         mesh.indices.data(), GL_STATIC_DRAW);
            const GLsizei vs = sizeof(ShapeVertex);
            g.EnableVertexAttribArray(kPos);
            g.VertexAttribPointer(kPos, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(0));
            g.EnableVertexAttribArray(kNormal);
            g.VertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(12));
            g.EnableVertexAttribArray(kCap);
            g.VertexAttribPointer(kCap, 1, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(24));
            g.BindBuffer(GL_ARRAY_BUFFER, s.instances);
            const GLsizei is = sizeof(ShapeInstance);
            for (GLuint i = 0; i < 6; ++i) {
                g.EnableVertexAttribArray(kM0 + i);
                g.VertexAttribPointer(kM0 + i, 4, GL_FLOAT, GL_FALSE, is, reinterpret_cast<void*>(size_t(16) * i));
                g.VertexAttribDivisor(kM0 + i, 1);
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
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    g.GenFramebuffers(1, &m_shadowFbo);
    g.BindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    const GLenum none = GL_NONE;
    g.DrawBuffers(1, &none);
    g.ReadBuffer(GL_NONE);
    const bool ok = g.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void GlRenderer::DrawFrame(const FrameSource& frame) {
    m_stats     = {};
    m_pixelSize = glm::max(frame.pixelSize, Vec2(1.0f));
    if (frame.scene) GatherScene(*frame.scene, m_pixelSize.x / m_pixelSize.y, m_list);
    else m_list.Clear();
    auto& g = m_gl;
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Viewport(0, 0, static_cast<GLsizei>(m_pixelSize.x), static_cast<GLsizei>(m_pixelSize.y));
    const Color sky = m_list.look.sky;
    g.ClearColor(sky.x, sky.y, sky.z, 1.0f);
    g.DepthMask(GL_TRUE);
    g.ClearDepthf(1.0f);
    g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_list.hasCamera) DrawWorld(frame);
    DrawUi(frame);
    m_stats.drawCalls += m_stats.worldDrawCalls;
    m_stats.instances = m_list.InstanceCount();
}

void GlRenderer::DrawWorld(const FrameSource& frame) {
    auto&          g      = m_gl;
    const DrawList& list  = m_list;
    const Mat4      viewProj = list.projection * list.view;

    // The sun's view: an orthographic box around where the camera looks, snapped to whole
    // shadow-map texels so that shadows do not shimmer while the camera follows the runner.
    const Vec3  sun    = list.look.sunDirection;
    const float reach  = std::clamp(glm::length(list.cameraPosition - list.focus) * 1.1f, 10.0f, 40.0f);
    const Vec3  up     = std::abs(sun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4        lightView = glm::lookAt(list.focus - sun * 60.0f, list.focus, up);
    const float texel  = 2.0f * reach / static_cast<float>(m_shadowSize);
    Vec4        origin = lightView * Vec4(0, 0, 0, 1);
    lightView = glm::translate(Mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                lightView;
    const Mat4 lightProj = glm::ortho(-reach, reach, -reach, reach, 1.0f, 140.0f);
    const Mat4 light     = lightProj * lightView;
    // The colour pass looks the map up in texture space.
    const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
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
        opaqueCount[static_cast<size_t>(s)] = static_cast<GLsizei>(o.size());
    }

    // Shadow pass.
    g.BindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    g.Viewport(0, 0, m_shadowSize, m_shadowSize);
    g.Clear(GL_DEPTH_BUFFER_BIT);
    g.Enable(GL_DEPTH_TEST);
    g.DepthFunc(GL_LEQUAL);
    g.Disable(GL_BLEND);
    // The shapes are closed: the faces turned to the sun give the nearest depth, the others
    // need not be rasterized.
    g.Enable(GL_CULL_FACE);
    g.CullFace(GL_BACK);
    g.FrontFace(glm::determinant(light) > 0.0f ? GL_CW : GL_CCW);
    g.Enable(GL_POLYGON_OFFSET_FILL);
    g.PolygonOffset(1.5f, 2.0f);
    g.UseProgram(m_shadowProgram);
    g.UniformMatrix4fv(g.GetUniformLocation(m_shadowProgram, "uLight"), 1, GL_FALSE, glm::value_ptr(light));
    for (int s = 0; s < kModelShapeCount; ++s) {
        const auto n = static_cast<GLsizei>(list.casters[static_cast<size_t>(s)]);
        if (n == 0) continue;
        g.BindVertexArray(m_shapes[static_cast<size_t>(s)].shadowVao);
        g.DrawElementsInstanced(GL_TRIANGLES, m_shapes[static_cast<size_t>(s)].shadowIndexCount, GL_UNSIGNED_SHORT,
                                nullptr, n);
        ++m_stats.worldDrawCalls;
    }
    g.Disable(GL_POLYGON_OFFSET_FILL);

    // Colour pass. Back faces are culled: the see-through models then show no inner side
    // that would flicker against the floor it lies on.
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Enable(GL_CULL_FACE);
    g.CullFace(GL_BACK);
    // Meshes wind counter-clockwise seen from outside; a camera whose projection mirrors
    // (the determinant of a right-handed one is negative) sees them clockwise.
    g.FrontFace(glm::determinant(viewProj) > 0.0f ? GL_CW : GL_CCW);
    g.Viewport(0, 0, static_cast<GLsizei>(m_pixelSize.x), static_cast<GLsizei>(m_pixelSize.y));
    g.UseProgram(m_worldProgram);
    const GLuint p = m_worldProgram;
    g.UniformMatrix4fv(g.GetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    g.UniformMatrix4fv(g.GetUniformLocation(p, "uLight"), 1, GL_FALSE, glm::value_ptr(lightTex));
    g.Uniform3f(g.GetUniformLocation(p, "uSunDir"), sun.x, sun.y, sun.z);
    const Vec3 sc = Rgb(list.look.sunColor), at = Rgb(list.look.ambientTop), ab = Rgb(list.look.ambientBottom);
    g.Uniform3f(g.GetUniformLocation(p, "uSun"), sc.x, sc.y, sc.z);
    g.Uniform3f(g.GetUniformLocation(p, "uAmbientTop"), at.x, at.y, at.z);
    g.Uniform3f(g.GetUniformLocation(p, "uAmbientBottom"), ab.x, ab.y, ab.z);
    g.Uniform3f(g.GetUniformLocation(p, "uCamera"), list.cameraPosition.x, list.cameraPosition.y, list.cameraPosition.z);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, m_shadowTexture);
    g.Uniform1i(g.GetUniformLocation(p, "uShadow"), 0);
    g.Uniform2f(g.GetUniformLocation(p, "uShadowTexel"), 1.0f / static_cast<float>(m_shadowSize),
                1.0f / static_cast<float>(m_shadowSize));
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            g.Enable(GL_BLEND);
            g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            g.DepthMask(GL_FALSE);
        }
        for (int s = 0; s < kModelShapeCount; ++s) {
            const auto    i     = static_cast<size_t>(s);
            const GLsizei first = pass == 0 ? 0 : opaqueCount[i];
            const GLsizei n = pass == 0 ? opaqueCount[i] : static_cast<GLsizei>(list.transparent[i].size());
            if (n == 0) continue;
            g.BindVertexArray(m_shapes[i].vao);
            if (first > 0) {
                // The see-through part follows the opaque one in the same buffer.
                g.BindBuffer(GL_ARRAY_BUFFER, m_shapes[i].instances);
                const GLsizei is = sizeof(ShapeInstance);
                for (GLuint a = 0; a < 6; ++a)
                    g.VertexAttribPointer(kM0 + a, 4, GL_FLOAT, GL_FALSE, is,
                                          reinterpret_cast<void*>(size_t(first) * sizeof(ShapeInstance) + size_t(16) * a));
            }
            g.DrawElementsInstanced(GL_TRIANGLES, m_shapes[i].indexCount, GL_UNSIGNED_SHORT, nullptr, n);
            if (first > 0) {
                const GLsizei is = sizeof(ShapeInstance);
                for (GLuint a = 0; a < 6; ++a)
                    g.VertexAttribPointer(kM0 + a, 4, GL_FLOAT, GL_FALSE, is, reinterpret_cast<void*>(size_t(16) * a));
            }
            ++m_stats.worldDrawCalls;
        }
    }
    g.DepthMask(GL_TRUE);
    g.Disable(GL_BLEND);
    g.Disable(GL_CULL_FACE);
    g.FrontFace(GL_CCW);
    g.BindVertexArray(0);
    (void)frame;
}

void GlRenderer::AddQuad(const Vec2 corners[4], const Vec2 local[4], const Vec2 uv[4], const Color& color,
                         const Vec4& kind, Vec2 size) {
    const auto base = static_cast<uint32_t>(m_uiVertices.size());
    for (int i = 0; i < 4; ++i) {
        UiVertex v{};
        v.pos[0]   = corners[i].x;
        v.pos[1]   = corners[i].y;
        v.pos[2]   = m_uiDepth;
        v.local[0] = local[i].x;
        v.local[1] = local[i].y;
        v.uv[0]    = uv[i].x;
        v.uv[1]    = uv[i].y;
        std::memcpy(v.color, glm::value_ptr(color), sizeof v.color);
        std::memcpy(v.kind, glm::value_ptr(kind), sizeof v.kind);
        v.size[0] = size.x;
        v.size[1] = size.y;
        m_uiVertices.push_back(v);
    }
    // Which program draws it: plain for rectangles and glyphs, unless a radial fill cuts them.
    const bool plain = kind.x < 1.5f && (kind.y >= 0.999f || kind.z < 3.5f);
    if (m_uiRuns.empty() || m_uiRuns.back().plain != plain) {
        m_uiRuns.push_back({plain, static_cast<GLsizei>(m_uiIndices.size()), 0});
    }
    m_uiRuns.back().count += 6;
    m_uiIndices.insert(m_uiIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    ++m_stats.uiQuads;
}

namespace {
Vec2 Apply(const glm::mat3& t, Vec2 p) { return Vec2(t * Vec3(p, 1.0f)); }
} // namespace

void GlRenderer::AddImage(const PixelRect& rect, const glm::mat3& transform, const Color& color, int kind,
                          float fill, int fillDirection, float radius) {
    const Vec2 size = rect.Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const Vec2 corners[4] = {Apply(transform, rect.min), Apply(transform, {rect.max.x, rect.min.y}),
                             Apply(transform, rect.max), Apply(transform, {rect.min.x, rect.max.y})};
    const Vec2 local[4]   = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec2 uv[4]      = {};
    AddQuad(corners, local, uv, color,
            Vec4(static_cast<float>(kind), fill, static_cast<float>(fillDirection), radius), size);
}

void GlRenderer::AddText(std::string_view text, const PixelRect& rect, const glm::mat3& transform,
                         float pixelHeight, Vec2 align, const Color& color) {
    if (text.empty() || pixelHeight <= 0.0f || color.w <= 0.0f) return;
    const std::u32string all = GlyphAtlas::Decode(text);
    std::vector<std::u32string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = all.find(U'\n', start);
        lines.emplace_back(std::u32string_view(all).substr(start, end == std::u32string::npos ? end : end - start));
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    float widest = 0.0f;
    for (auto line : lines) widest = std::max(widest, m_atlas.LineWidth(line));
    // Shrinks a text that would not fit its rectangle, so it stays whole and inside.
    float scale        = pixelHeight / m_atlas.BakeSize();
    const Vec2 space   = rect.Size();
    if (widest * scale > space.x && widest > 0.0f) scale = space.x / widest;
    const float lineHeight = m_atlas.BakeSize() * scale;
    const float block      = lineHeight * static_cast<float>(lines.size());
    if (block > space.y * 1.15f && block > 0.0f) scale *= space.y * 1.15f / block;
    const float lh   = m_atlas.BakeSize() * scale;
    const float top0 = rect.min.y + (space.y - lh * static_cast<float>(lines.size())) * align.y;
    const Vec2  zero[4] = {};
    for (size_t l = 0; l < lines.size(); ++l) {
        float       x        = rect.min.x + (space.x - m_atlas.LineWidth(lines[l]) * scale) * align.x;
        const float baseline = top0 + lh * static_cast<float>(l) + m_atlas.Ascent() * scale;
        for (char32_t c : lines[l]) {
            const Glyph& g = m_atlas.Find(c);
            if (g.x1 > g.x0) {
                const Vec2 a(x + g.x0 * scale, baseline + g.y0 * scale), b(x + g.x1 * scale, baseline + g.y1 * scale);
                const Vec2 corners[4] = {Apply(transform, a), Apply(transform, {b.x, a.y}), Apply(transform, b),
                                         Apply(transform, {a.x, b.y})};
                const Vec2 uv[4]      = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
                AddQuad(corners, zero, uv, color, Vec4(1.0f, 1.0f, 0.0f, 0.0f), b - a);
            }
            x += g.advance * scale;
        }
    }
}

// World labels are drawn at the depth of the point they follow, brought this much nearer the
// camera: a wall in front hides them, the object they hang on does not cut into them.
constexpr float kLabelLift = 1.0f;

float GlRenderer::LabelDepth(const SceneObject& element) const {
    for (const SceneObject* o = &element; o; o = o->Parent()) {
        const WorldLabel* label = o->Get<WorldLabel>();
        if (!label || !label->IsEnabled()) continue;
        const std::optional<Vec3> point = label->WorldPoint();
        if (!point || !m_list.hasCamera) return -1.0f;
        const Vec3 toward = m_list.cameraPosition - *point;
        const float gap   = glm::length(toward);
        const Vec3 lifted = gap > kLabelLift ? *point + toward * (kLabelLift / gap) : m_list.cameraPosition;
        const Vec4 clip   = m_list.projection * m_list.view * Vec4(lifted, 1.0f);
        return clip.w > 0.0f ? std::clamp(clip.z / clip.w, -1.0f, 1.0f) : -1.0f;
    }
    return -1.0f;
}

void GlRenderer::DrawUi(const FrameSource& frame) {
    m_uiVertices.clear();
    m_uiIndices.clear();
    m_uiRuns.clear();
    const Vec2 window = glm::max(frame.windowSize, Vec2(1.0f));
    if (frame.ui) {
        for (const UiElement& e : frame.ui->Elements()) {
            const SceneObject* object = e.object.Get();
            if (!object) continue;
            m_uiDepth = LabelDepth(*object);
            if (const UiImage* image = object->Get<UiImage>(); image && image->color.w > 0.0f) {
                Color      color  = image->color;
                const Vec2 size   = e.rect.Size();
                const bool screen = size.x >= window.x * 0.98f && size.y >= window.y * 0.98f;
                float      radius = screen ? 0.0f : std::min(std::min(size.x, size.y) * 0.25f, 28.0f * e.scale);
                if (const Button* button = object->Get<Button>()) {
                    const PointerState& p = frame.input.pointer;
                    if (button->CanPress() && p.held && e.rect.Contains(p.position)) {
                        color = Color(Vec3(color) * 0.78f, color.w); // the pressed look
                    }
                }
                AddImage(e.rect, e.transform, color, IconKind(image->icon), image->FillAmount(),
                         static_cast<int>(image->fillDirection), radius);
            }
            if (const UiText* text = object->Get<UiText>()) {
                const float width = std::clamp(text->outlineWidth, 0.0f, 16.0f) * e.scale;
                if (text->outlineColor.w > 0.0f && width > 0.0f && text->color.w > 0.0f) {
                    // The outline: the text in its colour, shifted round the glyphs in eight
                    // directions, under the text itself.
                    Color outline = text->outlineColor;
                    outline.w *= text->color.w;
                    for (int k = 0; k < 8; ++k) {
                        const float a = static_cast<float>(k) * 0.7853982f;
                        glm::mat3   shifted(1.0f);
                        shifted[2] = glm::vec3(std::cos(a) * width, std::sin(a) * width, 1.0f);
                        AddText(text->text, e.rect, e.transform * shifted, text->fontSize * e.scale,
                                text->AlignmentPoint(), outline);
                    }
                }
                AddText(text->text, e.rect, e.transform, text->fontSize * e.scale, text->AlignmentPoint(), text->color);
            }
        }
    }
    m_uiDepth = -1.0f;
    for (const OverlayItem& item : frame.overlay) {
        const glm::mat3 identity(1.0f);
        if (item.color.w > 0.0f) {
            // A shade over the whole window keeps square corners, as the UI's full-screen ones do.
            const Vec2 size   = item.rect.Size();
            const bool screen = size.x >= window.x * 0.98f && size.y >= window.y * 0.98f;
            AddImage(item.rect, identity, item.color, IconKind(item.icon), 1.0f, 0,
                     screen ? 0.0f : std::min(size.x, size.y) * 0.25f);
        }
        AddText(item.text, item.rect, identity, item.fontSize, Vec2(0.5f), item.textColor);
    }
    if (m_uiIndices.empty()) return;
    auto& g = m_gl;
    // Tested against the world's depth, not written: screen UI lies in front of everything,
    // world labels where their points are.
    g.Enable(GL_DEPTH_TEST);
    g.DepthFunc(GL_LEQUAL);
    g.DepthMask(GL_FALSE);
    g.Disable(GL_CULL_FACE);
    g.Enable(GL_BLEND);
    g.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, m_atlasTexture);
    for (const GLuint program : {m_uiProgram, m_uiPlainProgram}) {
        g.UseProgram(program);
        g.Uniform2f(g.GetUniformLocation(program, "uViewport"), window.x, window.y);
        g.Uniform1i(g.GetUniformLocation(program, "uAtlas"), 0);
    }
    g.BindVertexArray(m_uiVao);
    g.BindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    g.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uiVertices.size() * sizeof(UiVertex)), m_uiVertices.data(),
                 GL_STREAM_DRAW);
    g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiIbo);
    g.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uiIndices.size() * sizeof(uint32_t)),
                 m_uiIndices.data(), GL_STREAM_DRAW);
    // In drawing order, one call for each run of quads drawn by the same program.
    for (const UiRun& run : m_uiRuns) {
        g.UseProgram(run.plain ? m_uiPlainProgram : m_uiProgram);
        g.DrawElements(GL_TRIANGLES, run.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(run.first) * sizeof(uint32_t)));
        ++m_stats.drawCalls;
    }
    g.BindVertexArray(0);
    g.Disable(GL_BLEND);
    g.DepthMask(GL_TRUE);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    width  = static_cast<int>(m_pixelSize.x);
    height = static_cast<int>(m_pixelSize.y);
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * row, raw.data() + static_cast<size_t>(height - 1 - y) * row, row);
    return m_gl.GetError() == GL_NO_ERROR;
}

} // namespace gym
