# Recast/Detour for the native builds, compiled from the same Debian source package as the web
# build's: `tools/webdeps.sh fetch recastnavigation` fetches it once (its SHA-256 checked against
# the signed index and the script), unpacks it under build/webdeps/src and prints its folder.
# It is built here, inside this build, with this build's compiler and flags (-O3 in release, the
# sanitizers in the debug and fuzz presets), and gives the same targets as the web build's
# libraries: RecastNavigation::Recast, ::Detour, ::DetourCrowd.
execute_process(COMMAND "${PROJECT_SOURCE_DIR}/tools/webdeps.sh" fetch recastnavigation
  OUTPUT_VARIABLE GYM_RECAST_SOURCE OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE _recast_error RESULT_VARIABLE _recast_result)
if(NOT _recast_result EQUAL 0 OR NOT EXISTS "${GYM_RECAST_SOURCE}/Recast/Include/Recast.h")
  message(FATAL_ERROR "Recast's source could not be fetched (tools/webdeps.sh fetch recastnavigation, "
    "exit ${_recast_result}):\n${_recast_error}")
endif()
message(STATUS "Recast/Detour from ${GYM_RECAST_SOURCE}")

# The libraries only: no demo, tests or examples.
set(RECASTNAVIGATION_DEMO OFF CACHE BOOL "" FORCE)
set(RECASTNAVIGATION_TESTS OFF CACHE BOOL "" FORCE)
set(RECASTNAVIGATION_EXAMPLES OFF CACHE BOOL "" FORCE)
# SYSTEM: its headers are seen as a library's, outside our warnings; EXCLUDE_FROM_ALL: only what
# the game links is built.
add_subdirectory("${GYM_RECAST_SOURCE}" "${PROJECT_BINARY_DIR}/recastnavigation" EXCLUDE_FROM_ALL SYSTEM)
foreach(_c Recast Detour DetourCrowd)
  if(NOT TARGET RecastNavigation::${_c})
    message(FATAL_ERROR "${GYM_RECAST_SOURCE} defines no target RecastNavigation::${_c}")
  endif()
  # Optimised in the debug build too: the crowd steps every agent every frame, and the long
  # autoplay tests would take many times as long at -O0.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${_c} PRIVATE -O2)
  endif()
  # Under the sanitizers Recast keeps the address checks (they catch our buffers overrun by its
  # writes) but not the undefined-behaviour ones: its own code has some, such as the proximity
  # grid's cell hash, whose int products overflow, and those are not ours to fix.
  if(GYM_SANITIZE OR GYM_FUZZ)
    target_compile_options(${_c} PRIVATE -fno-sanitize=undefined)
  endif()
endforeach()
