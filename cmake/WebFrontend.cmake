# The browser program (Emscripten only): src/app/Web.cpp over the same gym_app as the native
# game, written as game.js + game.wasm + game.data (the assets and the UI font, preloaded) beside
# the page of web/ (index.html, the manifest, the icons and the service worker), all in the
# build folder, which tools/webserve.py serves. emcc writes no .html: the page is ours.
# Included by the web build's own CMake file once gym_app exists.
set(GYM_WEB_DIR ${PROJECT_SOURCE_DIR}/web)

add_executable(gym_web ${PROJECT_SOURCE_DIR}/src/app/Web.cpp)
set_target_properties(gym_web PROPERTIES OUTPUT_NAME game SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# EM_ASM names its arguments $0, $1...
target_compile_options(gym_web PRIVATE ${GYM_WARNINGS} -Wno-dollar-in-identifier-extension)
target_link_libraries(gym_web PRIVATE gym_app)
target_link_options(gym_web PRIVATE
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=['ccall']
  -lidbfs.js
  "SHELL:--pre-js ${GYM_WEB_DIR}/pre.js"
  "SHELL:--js-library ${GYM_WEB_DIR}/library_gym.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${GYM_UI_FONT_COPY}@/assets/fonts/UiFont.ttf")
set_property(TARGET gym_web APPEND PROPERTY LINK_DEPENDS
  ${GYM_WEB_DIR}/pre.js ${GYM_WEB_DIR}/library_gym.js)
# The preloaded assets: a changed scene file links the program again.
file(GLOB_RECURSE GYM_WEB_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET gym_web APPEND PROPERTY LINK_DEPENDS ${GYM_WEB_ASSETS})

# The page's own files, and the icons drawn by web/make_icons.py.
set(GYM_WEB_PAGE_FILES index.html manifest.webmanifest)
set(GYM_WEB_PAGE_OUTPUTS)
foreach(f ${GYM_WEB_PAGE_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${GYM_WEB_DIR}/${f} ${CMAKE_BINARY_DIR}/${f}
    DEPENDS ${GYM_WEB_DIR}/${f} VERBATIM)
  list(APPEND GYM_WEB_PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/${f})
endforeach()
set(GYM_WEB_ICONS ${CMAKE_BINARY_DIR}/icons/icon-192.png ${CMAKE_BINARY_DIR}/icons/icon-512.png
  ${CMAKE_BINARY_DIR}/icons/icon-maskable-512.png)
find_program(GYM_PYTHON3 python3 REQUIRED)
add_custom_command(OUTPUT ${GYM_WEB_ICONS} ${CMAKE_BINARY_DIR}/icons/icon.svg
  COMMAND ${GYM_PYTHON3} ${GYM_WEB_DIR}/make_icons.py ${CMAKE_BINARY_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E copy ${GYM_WEB_DIR}/icon.svg ${CMAKE_BINARY_DIR}/icons/icon.svg
  DEPENDS ${GYM_WEB_DIR}/make_icons.py ${GYM_WEB_DIR}/icon.svg VERBATIM)
# The service worker's cache is named after a hash of the page's files, so a new build
# replaces the cache of the last one.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR} -DTEMPLATE=${GYM_WEB_DIR}/sw.js.in
          -P ${PROJECT_SOURCE_DIR}/cmake/WebStamp.cmake
  DEPENDS gym_web ${GYM_WEB_DIR}/sw.js.in ${PROJECT_SOURCE_DIR}/cmake/WebStamp.cmake ${GYM_WEB_PAGE_OUTPUTS}
          ${GYM_WEB_ICONS}
  VERBATIM)
add_custom_target(gym_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js ${GYM_WEB_PAGE_OUTPUTS} ${GYM_WEB_ICONS})

# The browser tests (label web): each case of tests/web/page_test.js in its own chromium,
# serving this folder on 127.0.0.1. puppeteer-core comes from tests/web/package-lock.json
# (tools/deps.sh installs it); the browser is Debian's chromium.
find_program(GYM_HOST_NODE node REQUIRED)
set(GYM_WEB_BROWSER_CASES first_frame touch_drag_moves_runner reload_keeps_store hidden_page_stops_time
  rotation_resizes no_webgl2_message failed_flush_is_not_acknowledged offline_after_first_visit
  second_tab_waits second_tab_waits_without_locks)
foreach(case ${GYM_WEB_BROWSER_CASES})
  add_test(NAME web.browser.${case}
    COMMAND ${GYM_HOST_NODE} ${PROJECT_SOURCE_DIR}/tests/web/page_test.js ${case} ${CMAKE_BINARY_DIR})
  set_tests_properties(web.browser.${case} PROPERTIES LABELS web TIMEOUT 240 PROCESSORS 2)
endforeach()
