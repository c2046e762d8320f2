# The web build's own targets and tests (included at the end of CMakeLists.txt when the
# compiler is Emscripten; the libraries are set up by WebLibraries.cmake). docs/web.md
# describes the build.
#
# `gym` here is the headless program for node: the same main, options and driver as natively,
# reading the real files (NODERAWFS), so the native scenario tests run on it unchanged.

# Node runs the builds (CMAKE_CROSSCOMPILING_EMULATOR, set by the preset): tests, test
# discovery and the launcher below.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "the web build needs node as CMAKE_CROSSCOMPILING_EMULATOR (cmake --preset web)")
endif()

# Link options of a program run by node: the host's files as they are, the exit status of
# main, memory that grows as the game needs it.
set(GYM_NODE_LINK_OPTIONS -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
target_link_options(gym PRIVATE ${GYM_NODE_LINK_OPTIONS})
target_link_options(gym_tests PRIVATE ${GYM_NODE_LINK_OPTIONS})

# The launcher the scenario scripts start as the program.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" _emulator)
file(WRITE ${GYM_PROGRAM} "#!/bin/sh\n# The web build's gym program, run by node.\nexec \"${_emulator}\" \"${PROJECT_BINARY_DIR}/gym.js\" \"$@\"\n")
file(CHMOD ${GYM_PROGRAM} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The unit tests under node, in one process. Left out: what tests the host's own file system
# and terminal, which node's file layer (NODERAWFS) does not reproduce: symbolic-link loops
# and named pipes in an asset folder, a read-only folder (the tests run as root here), the
# terminal capture of the log, and the fault-injecting SQLite file layer's write-ahead cases
# (the web build keeps a rollback journal). docs/web.md lists them.
set(GYM_WEB_UNIT_LEFT_OUT
  Cases/BrokenFolder.IsRefusedNamingThePath/folder_link_loop
  Cases/BrokenFolder.IsRefusedNamingThePath/link_to_itself
  Cases/BrokenFolder.IsRefusedNamingThePath/pipe_named_like_a_file
  LogTest.InformationReachesTheTerminalOnlyWhenAsked
  SqliteSettingsStore/DamagedStoreTest.OpensAsExpectedAndSavingWorks/UncheckpointedJournal
  SqliteSettingsStore/LaunchFaultTest.LeavesAHealthyFileInPlaceAndSavesOnceItCan/ReadOnlyFolder
  SqliteSettingsStoreTest.DiskFillingUpInPlayLosesNoWrite)
list(JOIN GYM_WEB_UNIT_LEFT_OUT ":" _left_out)
add_test(NAME unit.under_node COMMAND gym_tests --gtest_filter=-${_left_out} --gtest_brief=1)
set_tests_properties(unit.under_node PROPERTIES LABELS web)

# A play recorded by the native program (of the release preset, which ./test builds first)
# replays on this build to the same state hash: 30 s of autoplay from a fresh start. The two
# builds part later in a play (40 s to 90 s in, by the seed: docs/web.md), so this is no more.
set(GYM_NATIVE_PROGRAM "${PROJECT_SOURCE_DIR}/build/release/gym" CACHE FILEPATH "the native gym program")
add_test(NAME web.native_replay
  COMMAND ${PROJECT_SOURCE_DIR}/tests/scenarios/native_replay_on_web.sh ${GYM_NATIVE_PROGRAM} ${GYM_PROGRAM}
          ${PROJECT_SOURCE_DIR}/assets 30 11)
set_tests_properties(web.native_replay PROPERTIES TIMEOUT 900)

# The browser program, its page and its browser tests.
include(WebFrontend)
# EM_ASM's JavaScript names its arguments $0, $1, which -Wpedantic refuses in C++.
target_compile_options(gym_web PRIVATE -Wno-dollar-in-identifier-extension)

# Every test of this build is a web test.
get_property(_tests DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY TESTS)
if(_tests)
  set_tests_properties(${_tests} PROPERTIES LABELS web)
endif()
