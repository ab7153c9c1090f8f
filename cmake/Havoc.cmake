# Build helpers shared by the engine pieces, the game and the tests.

# Designated initialisers are how named tween arguments are written, so partial ones are fine.
set(HAVOC_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(HAVOC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# havoc_engine_piece(<name> [DEPS targets...]): the static library engine_<name> from the
# *.cpp files of the calling directory.
function(havoc_engine_piece name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    message(STATUS "engine piece ${name}: no sources yet, skipped")
    return()
  endif()
  add_library(engine_${name} STATIC ${_srcs})
  target_include_directories(engine_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(engine_${name} PRIVATE ${HAVOC_WARNINGS})
  target_link_libraries(engine_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY HAVOC_ENGINE_PIECES engine_${name})
endfunction()

# havoc_test(<name> SOURCES files... [LIBS targets...] [LABELS labels...]): a GoogleTest executable
# test_<name>, registered with ctest case by case. Tests find the shipped content and fixtures
# through HAVOC_SOURCE_DIR.
function(havoc_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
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
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS "${name};${ARG_LABELS}" TIMEOUT 600)
endfunction()
