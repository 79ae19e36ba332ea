# The libraries every build makes the same way, desktop and browser: the headless backend, the
# game (one folder per subsystem) and the version text. Included after orvan_platform exists.

# Headless backend.
file(GLOB ORVAN_HEADLESS_SRC CONFIGURE_DEPENDS backends/headless/*.cpp)
add_library(orvan_headless STATIC ${ORVAN_HEADLESS_SRC})
target_link_libraries(orvan_headless PUBLIC orvan_platform)

# The game.
set(ORVAN_GAME_DIRS core units paths waves progression firstperson ui support)
set(ORVAN_GAME_SRC)
foreach(dir ${ORVAN_GAME_DIRS})
  file(GLOB dir_src CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(APPEND ORVAN_GAME_SRC ${dir_src})
endforeach()
add_library(orvan_game STATIC ${ORVAN_GAME_SRC})
target_link_libraries(orvan_game PUBLIC orvan_platform)

# `orvan --version`: the project's version and the commit, brought up to date at every build.
set(ORVAN_VERSION_CPP ${CMAKE_BINARY_DIR}/generated/version.cpp)
add_custom_target(orvan_version
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DOUT=${ORVAN_VERSION_CPP} -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/version.cmake
  BYPRODUCTS ${ORVAN_VERSION_CPP} VERBATIM)
