# The browser build's libraries. RINGPEG_WEB_PREFIX is the prefix that scripts/web/deps.sh built
# (Bullet compiled with emscripten, Debian's header-only libraries linked in); ./run web passes it.
set(RINGPEG_WEB_PREFIX "$ENV{RINGPEG_WEB_PREFIX}" CACHE PATH "The web dependency prefix (scripts/web/deps.sh)")
if(NOT RINGPEG_WEB_PREFIX OR NOT EXISTS "${RINGPEG_WEB_PREFIX}/include/glm")
  message(FATAL_ERROR "no web dependency prefix: build the web site with ./run web")
endif()
# Bullet and stb through pkg-config, in the prefix only; a new prefix (new versions) is looked up anew.
if(NOT "${RINGPEG_WEB_PREFIX}" STREQUAL "${RINGPEG_WEB_PREFIX_SEEN}")
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(v ${cached})
    if(v MATCHES "^(__pkg_config_checked_|pkgcfg_lib_)?(BULLET|STB)(_|$)")
      unset(${v} CACHE)
    endif()
  endforeach()
  set(RINGPEG_WEB_PREFIX_SEEN "${RINGPEG_WEB_PREFIX}" CACHE INTERNAL "")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${RINGPEG_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_FIND_ROOT_PATH "${RINGPEG_WEB_PREFIX}")

add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm INTERFACE "${RINGPEG_WEB_PREFIX}/include")
target_compile_definitions(glm::glm INTERFACE GLM_FORCE_SILENT_WARNINGS)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${RINGPEG_WEB_PREFIX}/include")
# No threads in the page: it works without cross-origin isolation.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# What every object and the final link share. The scene loader catches JSON errors, so exceptions
# are real (wasm exceptions are the smallest kind); older libc++ has only the experimental coroutines.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
if(CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  add_compile_options(-Oz)
  add_link_options(-Oz)
endif()

if(RINGPEG_TESTS)
  # GoogleTest from Debian's sources (libgtest-dev), compiled with emcc.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
