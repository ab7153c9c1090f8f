# The WebAssembly build (emcmake cmake): the same targets the native build gets from Debian's
# packages, made from the libraries scripts/web-deps.sh built with the emscripten toolchain
# (HAVOC_WEB_DEPS, its cache folder), emscripten's own OpenAL, WebGL 2 and IndexedDB file system,
# and the header-only libraries from Debian's packages (nlohmann-json, stb).
set(HAVOC_WEB_DEPS "" CACHE PATH "Folder of the libraries built by scripts/web-deps.sh")
if(NOT HAVOC_WEB_DEPS OR NOT IS_DIRECTORY "${HAVOC_WEB_DEPS}")
  message(FATAL_ERROR "HAVOC_WEB_DEPS must name the folder scripts/web-deps.sh printed")
endif()

find_package(Threads REQUIRED)

# havoc_web_lib(<target> <cache prefix> <library file>...): an imported target over one cached build.
function(havoc_web_lib target prefix)
  file(GLOB _dirs LIST_DIRECTORIES true "${HAVOC_WEB_DEPS}/${prefix}-*")
  set(_dir)
  foreach(_d ${_dirs})
    if(EXISTS "${_d}/.stamp")
      set(_dir "${_d}")
    endif()
  endforeach()
  if(NOT _dir)
    message(FATAL_ERROR "${prefix} is not built in ${HAVOC_WEB_DEPS}: run scripts/web-deps.sh")
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(_libs)
  foreach(_l ${ARGN})
    list(APPEND _libs "${_dir}/lib/${_l}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_dir}/include"
                                             INTERFACE_LINK_LIBRARIES "${_libs}")
  get_filename_component(_ver "${_dir}" NAME)
  message(STATUS "web library ${_ver}")
endfunction()

havoc_web_lib(PkgConfig::SDL2 sdl2 libSDL2.a)
havoc_web_lib(PkgConfig::BULLET bullet libBullet.a)
havoc_web_lib(havoc_recast recastnavigation libRecastNavigation.a)
havoc_web_lib(PkgConfig::SQLITE3 sqlite3 libsqlite3.a)
havoc_web_lib(OpenSSL::Crypto openssl libcrypto.a)

# SDL's headers are included as <SDL.h>, Bullet's as <btBulletDynamicsCommon.h>.
get_target_property(_sdl_inc PkgConfig::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
list(GET _sdl_inc 0 _sdl_inc)
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_sdl_inc}/SDL2")
get_target_property(_bt_inc PkgConfig::BULLET INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_bt_inc}/bullet")
get_target_property(_rc_inc havoc_recast INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(havoc_recast PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_rc_inc}/recastnavigation")

# Emscripten's own: OpenAL over Web Audio, GL over WebGL 2 (no loader needed).
add_library(PkgConfig::OPENAL INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_OPTIONS "-lopenal")
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)

# Header-only libraries from Debian's packages, seen through a folder of their own so the host's
# /usr/include (and its C library headers) stays off the include path.
set(_host_inc "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${_host_inc}")
find_path(HOST_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(STB_INCLUDE_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(CREATE_LINK "${HOST_NLOHMANN_DIR}/nlohmann" "${_host_inc}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_host_inc}")
set(_stb_inc "${CMAKE_BINARY_DIR}/host-include-stb")
file(MAKE_DIRECTORY "${_stb_inc}")
file(GLOB _stb_headers "${STB_INCLUDE_DIR}/*.h")
foreach(_h ${_stb_headers})
  get_filename_component(_n "${_h}" NAME)
  file(CREATE_LINK "${_h}" "${_stb_inc}/${_n}" SYMBOLIC)
endforeach()
add_library(havoc_stb INTERFACE)
target_include_directories(havoc_stb SYSTEM INTERFACE "${_stb_inc}")
