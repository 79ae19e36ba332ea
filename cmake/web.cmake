# The browser build (Emscripten, WebGL2): the same game, platform layer and GL renderer as the
# desktop, with backends/web for the canvas, input, frame loop and stored progress. Configured
# by the `web` preset (scripts/build_web.sh); it makes build/web/orvan.js, .wasm and .data,
# which web/index.html loads.
#
# Emscripten's sysroot has none of Debian's libraries, so the header-only ones the game uses
# (nlohmann-json, fmt in header-only mode, stb) are reached through a folder of links to just
# their headers: the rest of /usr/include must stay out of the browser build.
set(ORVAN_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${ORVAN_WEB_INCLUDE})
foreach(dir nlohmann fmt stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${ORVAN_WEB_INCLUDE}/${dir} SYMBOLIC)
endforeach()
set(ORVAN_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${ORVAN_FONT_FILE})
  message(FATAL_ERROR "${ORVAN_FONT_FILE} is missing: run scripts/install-deps.sh")
endif()

# C++ exceptions (the JSON reader reports problems by throwing).
add_compile_options(-ffp-contract=off -Wall -Wextra -Wno-unused-parameter -Wno-deprecated-experimental-coroutine -fexceptions)
add_link_options(-fexceptions)
add_compile_definitions(FMT_HEADER_ONLY=1)
include_directories(SYSTEM ${ORVAN_WEB_INCLUDE})

# Engine layer; the preference store is the browser's (backends/web/web_prefs.cpp).
file(GLOB ORVAN_PLATFORM_SRC CONFIGURE_DEPENDS platform/*.cpp)
list(REMOVE_ITEM ORVAN_PLATFORM_SRC ${CMAKE_SOURCE_DIR}/platform/prefs.cpp)
add_library(orvan_platform STATIC ${ORVAN_PLATFORM_SRC} backends/web/web_prefs.cpp backends/web/stb_impl.cpp)
target_include_directories(orvan_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(orvan_platform PUBLIC ORVAN_ASSET_DIR="/assets" ORVAN_INSTALLED_ASSETS="/assets"
                           PRIVATE ORVAN_HAVE_STB=1)

include(cmake/game_targets.cmake)
# Emscripten 3.1's clang 14 crashes splitting these files' coroutines with exceptions on at -O2
# and above; -O1 compiles them.
set_source_files_properties(units/unit.cpp units/unit_targeting.cpp PROPERTIES COMPILE_OPTIONS "-O1")

add_library(orvan_gl STATIC backends/gl/frame_builder.cpp backends/gl/primitives.cpp backends/gl/texture_files.cpp backends/gl/ui_builder.cpp
            backends/gl/renderer.cpp backends/gl/shader.cpp backends/gl/ui_painter.cpp backends/sdl/openal_sound.cpp)
target_link_libraries(orvan_gl PUBLIC orvan_platform)
target_compile_definitions(orvan_gl PRIVATE ORVAN_HAVE_STB=1)  # textures decoded by stb_image (backends/web/stb_impl.cpp)

# The player's session, the bots, the trace and the recordings (no command line, lab or checker).
set(ORVAN_WEB_APP_SRC app/play.cpp app/sim.cpp app/trace.cpp app/recording.cpp app/action_script.cpp app/bots.cpp
    app/bot_world.cpp app/builder_bot.cpp app/novice_bot.cpp app/strategist_bot.cpp app/levels.cpp)
add_library(orvan_app STATIC ${ORVAN_WEB_APP_SRC} ${ORVAN_VERSION_CPP})
add_dependencies(orvan_app orvan_version)
target_link_libraries(orvan_app PUBLIC orvan_game orvan_headless orvan_platform)

file(GLOB ORVAN_WEB_SRC CONFIGURE_DEPENDS backends/web/*.cpp)
list(REMOVE_ITEM ORVAN_WEB_SRC ${CMAKE_SOURCE_DIR}/backends/web/web_prefs.cpp ${CMAKE_SOURCE_DIR}/backends/web/stb_impl.cpp)
add_executable(orvan ${ORVAN_WEB_SRC})
target_link_libraries(orvan PRIVATE -Wl,--whole-archive orvan_game -Wl,--no-whole-archive orvan_app orvan_gl orvan_headless orvan_platform)
# Component types register themselves from static initialisers: the whole game library is kept.
target_link_options(orvan PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sINVOKE_RUN=1 -sEXIT_RUNTIME=0
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${ORVAN_FONT_FILE}@${ORVAN_FONT_FILE}")
set_property(TARGET orvan APPEND PROPERTY LINK_DEPENDS ${ORVAN_FONT_FILE})
set_target_properties(orvan PROPERTIES SUFFIX ".js")
