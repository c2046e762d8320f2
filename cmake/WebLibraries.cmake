# The web build's libraries (included by CMakeLists.txt when the compiler is Emscripten, before
# the libraries are looked for): SDL2, SDL2_mixer, SQLite and Recast/Detour as built from
# Debian's sources by tools/webdeps.sh, and the header-only libraries from the Debian packages,
# each header folder on its own (never the host's /usr/include, whose C headers are not the
# browser's). The same target names as natively, so the rest of the build is shared.

set(GYM_WEBDEPS "${PROJECT_SOURCE_DIR}/build/webdeps/prefix" CACHE PATH "the web libraries (tools/webdeps.sh)")
foreach(_lib SDL2 SDL2_mixer sqlite3 Recast Detour DetourCrowd)
  if(NOT EXISTS "${GYM_WEBDEPS}/lib/lib${_lib}.a")
    message(FATAL_ERROR "${GYM_WEBDEPS}/lib/lib${_lib}.a is missing: run tools/webdeps.sh first")
  endif()
endforeach()

# C++ on the web: exceptions on; libc++ 13's missing <coroutine> and floating-point charconv
# come from our compatibility headers (clang 14 calls the experimental one deprecated).
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/src/platform/util/compat/web")

# Header folders of the header-only packages, linked one by one into a folder of their own.
set(GYM_WEB_SYSINCLUDE "${PROJECT_BINARY_DIR}/sysinclude")
foreach(_dir glm nlohmann)
  if(NOT EXISTS "/usr/include/${_dir}")
    message(FATAL_ERROR "/usr/include/${_dir} is missing: run tools/deps.sh")
  endif()
  file(MAKE_DIRECTORY "${GYM_WEB_SYSINCLUDE}")
  if(NOT EXISTS "${GYM_WEB_SYSINCLUDE}/${_dir}")
    file(CREATE_LINK "/usr/include/${_dir}" "${GYM_WEB_SYSINCLUDE}/${_dir}" SYMBOLIC)
  endif()
endforeach()

# Imported targets under the native names. Package configs of our own answer find_package.
set(_pkgdir "${PROJECT_BINARY_DIR}/webpackages")
file(WRITE "${_pkgdir}/nlohmann_json/nlohmann_jsonConfig.cmake" "
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES \"${GYM_WEB_SYSINCLUDE}\"
    INTERFACE_INCLUDE_DIRECTORIES \"${GYM_WEB_SYSINCLUDE}\")
endif()
set(nlohmann_json_VERSION 3.11.2)
")
file(WRITE "${_pkgdir}/nlohmann_json/nlohmann_jsonConfigVersion.cmake" "
set(PACKAGE_VERSION 3.11.2)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
")
file(WRITE "${_pkgdir}/glm/glmConfig.cmake" "
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES \"${GYM_WEB_SYSINCLUDE}\"
    INTERFACE_INCLUDE_DIRECTORIES \"${GYM_WEB_SYSINCLUDE}\")
endif()
")
file(WRITE "${_pkgdir}/SDL2/SDL2Config.cmake" "
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION \"${GYM_WEBDEPS}/lib/libSDL2.a\"
    INTERFACE_INCLUDE_DIRECTORIES \"${GYM_WEBDEPS}/include/SDL2\")
endif()
")
file(WRITE "${_pkgdir}/SDL2_mixer/SDL2_mixerConfig.cmake" "
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer STATIC IMPORTED)
  set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES IMPORTED_LOCATION \"${GYM_WEBDEPS}/lib/libSDL2_mixer.a\"
    INTERFACE_INCLUDE_DIRECTORIES \"${GYM_WEBDEPS}/include/SDL2\"
    INTERFACE_LINK_LIBRARIES SDL2::SDL2
    INTERFACE_LINK_OPTIONS \"-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_pkgdir}/audio-library-funcs.json\")
endif()
")
# SDL_mixer on Web Audio needs two functions of Emscripten's JavaScript library that nothing
# else pulls in; the list is read from a file (a "$" survives no shell and no ninja file).
file(WRITE "${_pkgdir}/audio-library-funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
foreach(_pkg nlohmann_json glm SDL2 SDL2_mixer)
  set(${_pkg}_DIR "${_pkgdir}/${_pkg}" CACHE PATH "" FORCE)
endforeach()

# CMake's FindSQLite3 and our FindRecastNavigation, given the built files.
set(SQLite3_INCLUDE_DIR "${GYM_WEBDEPS}/include" CACHE PATH "" FORCE)
set(SQLite3_LIBRARY "${GYM_WEBDEPS}/lib/libsqlite3.a" CACHE FILEPATH "" FORCE)
set(RecastNavigation_INCLUDE_DIR "${GYM_WEBDEPS}/include/recastnavigation" CACHE PATH "" FORCE)
foreach(_c Recast Detour DetourCrowd DetourTileCache DebugUtils)
  set(RecastNavigation_${_c}_LIBRARY "${GYM_WEBDEPS}/lib/lib${_c}.a" CACHE FILEPATH "" FORCE)
endforeach()

# stb: the implementations compiled from Debian's headers (natively they are in libstb).
set(STB_INCLUDE_DIR /usr/include/stb CACHE PATH "" FORCE)
add_library(gym_stb STATIC ${PROJECT_SOURCE_DIR}/src/platform/render/gl/web/StbImplementation.cpp)
target_include_directories(gym_stb SYSTEM PRIVATE ${STB_INCLUDE_DIR})
set(STB_LIBRARY gym_stb CACHE STRING "" FORCE)
find_file(GYM_UI_FONT NAMES Comfortaa-Bold.ttf DejaVuSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/comfortaa /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# GoogleTest from Debian's source (/usr/src/googletest), built with the same compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(_t gtest gtest_main gmock gmock_main)
  target_compile_options(${_t} PRIVATE -w)
  if(NOT TARGET GTest::${_t})
    add_library(GTest::${_t} ALIAS ${_t})
  endif()
endforeach()
set(GTest_FOUND TRUE)

# The tests start the program through this launcher (node with the program's script); it is
# written by Web.cmake.
set(GYM_PROGRAM "${PROJECT_BINARY_DIR}/gym-node")
