# Build helpers shared by the engine pieces, the game and the tests.

# Designated initialisers are how named tween arguments are written, so partial ones are fine.
set(HAVOC_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# Every target of ours compiles with HAVOC_WARNINGS, so this turns any warning in our code into an
# error with GCC and with clang alike; third-party headers come in as system headers and stay quiet.
if(HAVOC_WERROR)
  list(APPEND HAVOC_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang 14 takes a routine that starts a new run of itself for endless recursion.
  list(APPEND HAVOC_WARNINGS -Wno-infinite-recursion)
endif()
if(HAVOC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HAVOC_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  set(HAVOC_SANITIZE ON)
endif()
# The WebAssembly toolchain's C++ library (libc++ 13) has the Coroutines TS and no std::bit_cast:
# the shims in platform/base/compat fill in what C++20 spells differently. Its clang 14 warns
# about the TS it is given, and takes a routine that starts itself again for endless recursion.
if(EMSCRIPTEN)
  # Exceptions on (JSON parsing reports errors by throwing); SDL is ours, not emscripten's SDL 1.
  add_compile_options(-fcoroutines-ts -fexceptions -sUSE_SDL=0)
  list(APPEND HAVOC_WARNINGS -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
  add_link_options(-fexceptions -sUSE_SDL=0)
  # emcc's JavaScript tools need Debian's Node modules (acorn), which Node does not search itself.
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/src/platform/base/compat)
endif()

# Sources for one platform only: *_web.cpp go into the WebAssembly build, *_desktop.cpp into
# the native one; everything else into both.
function(havoc_platform_sources out)
  set(_kept)
  foreach(_s ${ARGN})
    if(EMSCRIPTEN AND _s MATCHES "_desktop\\.cpp$")
      continue()
    elseif(NOT EMSCRIPTEN AND _s MATCHES "_web\\.cpp$")
      continue()
    endif()
    list(APPEND _kept ${_s})
  endforeach()
  set(${out} ${_kept} PARENT_SCOPE)
endfunction()

if(HAVOC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links the executable and the test binaries several times faster than the default linker.
if(HAVOC_FAST_LINKER AND NOT EMSCRIPTEN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" HAVOC_HAVE_LLD)
  if(HAVOC_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers: the standard headers that nearly every file includes are compiled once by
# havoc_pch (engine, game, app, benchmarks) and havoc_pch_test (the tests, with GoogleTest), and
# every target reuses them. Targets that compile with SDL's flags (_REENTRANT changes the standard
# headers) keep parsing the headers themselves.
set(HAVOC_PCH_HEADERS <algorithm> <cmath> <coroutine> <cstdint> <functional> <limits> <map> <memory>
                      <optional> <string> <string_view> <typeindex> <unordered_map> <utility> <vector>
                      <nlohmann/json_fwd.hpp>)
if(HAVOC_PCH)
  add_library(havoc_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_compile_options(havoc_pch PRIVATE ${HAVOC_WARNINGS})
  target_link_libraries(havoc_pch PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(havoc_pch PRIVATE ${HAVOC_PCH_HEADERS})
  if(HAVOC_FUZZ)  # the code that reuses it is instrumented for the fuzzer: the header must match
    target_compile_options(havoc_pch PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(HAVOC_BUILD_TESTS)
    add_library(havoc_pch_test OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_compile_options(havoc_pch_test PRIVATE ${HAVOC_WARNINGS})
    target_link_libraries(havoc_pch_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest)
    target_precompile_headers(havoc_pch_test PRIVATE ${HAVOC_PCH_HEADERS} <filesystem> <fstream> <gtest/gtest.h>)
  endif()
endif()

# ccache caches the compiles that use a precompiled header only with this sloppiness.
if(HAVOC_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# havoc_use_pch(<target> <havoc_pch|havoc_pch_test> [link libraries...]): the target reuses the
# shared precompiled headers unless it links SDL directly.
function(havoc_use_pch target pch)
  if(NOT HAVOC_PCH OR "PkgConfig::SDL2" IN_LIST ARGN)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  if(HAVOC_FUZZ AND pch STREQUAL "havoc_pch")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# havoc_engine_piece(<name> [DEPS targets...]): the static library engine_<name> from the
# *.cpp files of the calling directory.
function(havoc_engine_piece name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  havoc_platform_sources(_srcs ${_srcs})
  if(NOT _srcs)
    message(STATUS "engine piece ${name}: no sources yet, skipped")
    return()
  endif()
  add_library(engine_${name} STATIC ${_srcs})
  target_include_directories(engine_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(engine_${name} PRIVATE ${HAVOC_WARNINGS})
  target_link_libraries(engine_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  havoc_use_pch(engine_${name} havoc_pch ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY HAVOC_ENGINE_PIECES engine_${name})
endfunction()

# havoc_test(<name> SOURCES files... [LIBS targets...] [LABELS labels...] [PROPERTIES ...]): a
# GoogleTest executable test_<name>, registered with ctest case by case (PROPERTIES are more ctest
# properties for every case). Tests find the shipped content and fixtures through HAVOC_SOURCE_DIR.
function(havoc_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  set(_present)
  foreach(_s ${ARG_SOURCES})
    if(IS_ABSOLUTE ${_s} AND EXISTS ${_s})
      list(APPEND _present ${_s})
    elseif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_s})
      list(APPEND _present ${CMAKE_CURRENT_SOURCE_DIR}/${_s})
    else()
      message(WARNING "test_${name}: source ${_s} does not exist")
    endif()
  endforeach()
  if(NOT _present)
    return()
  endif()
  add_executable(test_${name} ${_present})
  target_compile_options(test_${name} PRIVATE ${HAVOC_WARNINGS})
  target_compile_definitions(test_${name} PRIVATE HAVOC_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                  HAVOC_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  havoc_use_pch(test_${name} havoc_pch_test ${ARG_LIBS})
  # NO_PRETTY_VALUES: ctest lists each case under its GoogleTest name (the suites' name generators
  # say what a case tests), not with the printed parameter glued on, which for a struct is its raw
  # bytes, pointers included, different on every run.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES)
  # The labels, timeout and PROPERTIES are set once ctest has read the discovered tests:
  # gtest_discover_tests hands its PROPERTIES over a command line that flattens a list value, so a
  # second label would be read as a property name (and the properties after it lost).
  set(_labels ${name} ${ARG_LABELS})
  string(REPLACE ";" " " _props "${ARG_PROPERTIES}")
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_properties.cmake)
  file(WRITE ${_file} "if(DEFINED test_${name}_TESTS)\n"
                      "  set_tests_properties(\${test_${name}_TESTS} PROPERTIES LABELS \"${_labels}\" TIMEOUT 600 ${_props})\n"
                      "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()
