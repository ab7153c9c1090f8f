# The package tests' fixture: `cpack -G DEB` of the build into OUT (emptied first). Without
# dpkg-shlibdeps (dpkg-dev) no package is made and the package tests skip.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
find_program(SHLIBDEPS dpkg-shlibdeps)
if(NOT SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps is not installed: no package is made")
  return()
endif()
# The build is up to date when its tests run, so cpack's pre-install build has nothing to do.
execute_process(COMMAND ${CPACK} -G DEB --config ${CONFIG} -B ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${rc})")
endif()
