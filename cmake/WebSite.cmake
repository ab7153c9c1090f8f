# The browser version: the game as havoc.js + havoc.wasm, its content and fonts packed once into
# havoc.data, and the page around it (index.html, the page script, the web app manifest, icons
# and the service worker), all in <build>/site/.
set(HAVOC_SITE_DIR ${PROJECT_BINARY_DIR}/site CACHE INTERNAL "The browser version's site folder")
set(_web ${PROJECT_SOURCE_DIR}/src/app/web)
set(_fonts /usr/share/fonts/truetype/dejavu)
foreach(_f DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${_fonts}/${_f})
    message(FATAL_ERROR "${_fonts}/${_f} is missing (Debian package fonts-dejavu-core)")
  endif()
endforeach()

set_target_properties(havoc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HAVOC_SITE_DIR} SUFFIX ".js")
target_link_options(havoc PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -lidbfs.js -sFORCE_FILESYSTEM=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,allocateUTF8"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${_fonts}/DejaVuSans.ttf@${_fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${_fonts}/DejaVuSans-Bold.ttf@${_fonts}/DejaVuSans-Bold.ttf")
# Content changes repack the data file.
file(GLOB_RECURSE _content CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
set_property(TARGET havoc APPEND PROPERTY LINK_DEPENDS ${_content})

# The page: static files, the icons drawn by tools/make_icons.py, and a service worker whose
# cache name carries a hash of everything it serves, so a new build replaces the old cache.
file(GLOB _page_files CONFIGURE_DEPENDS ${_web}/*)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${HAVOC_SITE_DIR}/.page-stamp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_site.py --page ${_web} --site ${HAVOC_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${HAVOC_SITE_DIR}/.page-stamp
  DEPENDS ${_page_files} ${PROJECT_SOURCE_DIR}/tools/make_site.py ${PROJECT_SOURCE_DIR}/tools/make_icons.py havoc
  COMMENT "Writing the page, icons and service worker into ${HAVOC_SITE_DIR}")
add_custom_target(havoc_site ALL DEPENDS ${HAVOC_SITE_DIR}/.page-stamp)
