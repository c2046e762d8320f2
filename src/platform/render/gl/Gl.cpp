/*
 * Fills the function table by asking the loader for each listed name, going on after a failure, so
 * that the first missing name is the one reported.
 */
#include "platform/render/gl/Gl.h"

#include <string>

namespace gym::gl {

bool Load(ProcLoader loader, Functions& out, const char*& missing) {
    missing = nullptr;
#define GYM_GL_LOAD(type, name)                            \
    out.name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!out.name && !missing) missing = "gl" #name;
    GYM_GL_FUNCTIONS(GYM_GL_LOAD)
#undef GYM_GL_LOAD
    out.ReleaseShaderCompiler =
        reinterpret_cast<PFNGLRELEASESHADERCOMPILERPROC>(loader("glReleaseShaderCompiler"));
    return missing == nullptr;
}

} // namespace gym::gl
