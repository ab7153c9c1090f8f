# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes of it:
#   bin/havoc                                   (games/havoc with HAVOC_GAMES_LAYOUT)
#   share/gallery-havoc/                        the content, found through the prefix and XDG_DATA_DIRS
#                                               (share/games/gallery-havoc with HAVOC_GAMES_LAYOUT)
#   share/applications/<id>.desktop             the desktop entry
#   share/icons/hicolor/<N>x<N>/apps/<id>.png   the icon, drawn by havoc-icon
#   share/metainfo/<id>.metainfo.xml            AppStream metadata
#   share/man/man6/havoc.6.gz                   the manual page
#   share/doc/gallery-havoc/                    copyright and changelog
set(_desktop ${PROJECT_SOURCE_DIR}/src/app/desktop)
set(_out ${PROJECT_BINARY_DIR}/desktop)
set(HAVOC_MAINTAINER "Gallery Havoc developers <havoc@quorix.invalid>" CACHE STRING "Who the Debian package names as its maintainer")
configure_file(${_desktop}/gallery-havoc.desktop.in ${_out}/${HAVOC_APP_ID}.desktop @ONLY)
configure_file(${_desktop}/gallery-havoc.metainfo.xml.in ${_out}/${HAVOC_APP_ID}.metainfo.xml @ONLY)
configure_file(${_desktop}/changelog.in ${_out}/changelog @ONLY)
configure_file(${_desktop}/havoc.6.in ${_out}/havoc.6 @ONLY)

# Manual page and changelog compressed as Debian wants them (-n: no name or time stamp inside).
find_program(HAVOC_GZIP gzip REQUIRED)
foreach(_f havoc.6 changelog)
  add_custom_command(OUTPUT ${_out}/${_f}.gz
    COMMAND ${HAVOC_GZIP} -9n -c ${_out}/${_f} > ${_out}/${_f}.gz
    DEPENDS ${_out}/${_f}
    VERBATIM)
endforeach()
add_custom_target(havoc_desktop_files ALL DEPENDS ${_out}/havoc.6.gz ${_out}/changelog.gz)

install(TARGETS havoc RUNTIME DESTINATION ${HAVOC_INSTALL_BINDIR})
# The content's notes for its authors (README.md) stay in the source tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${HAVOC_CONTENT_INSTALL_SUBDIR} PATTERN "*.md" EXCLUDE)
install(FILES ${_out}/${HAVOC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_out}/${HAVOC_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${HAVOC_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${_out}/havoc.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_desktop}/copyright ${_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gallery-havoc)

# The Debian package: gallery-havoc_<version>_<arch>.deb, installed under /usr, its library
# dependencies found by dpkg-shlibdeps; the font the game draws its text with is named by hand.
set(CPACK_PACKAGE_NAME gallery-havoc)
set(CPACK_PACKAGE_VENDOR "Quorix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vandalise the exhibits and escape the guards")
set(CPACK_PACKAGE_CONTACT ${HAVOC_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME gallery-havoc)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HAVOC_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads the GL (GLX) and EGL libraries itself, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The long description (CPack indents it and writes the empty line as " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Gallery Havoc is a 3D action game: steer a prankster through a picture
gallery, a car showroom or a museum hall, wreck the exhibits by walking
into their zones, earn money, and reach the exit that your first act opens
before the guards catch you. Each level ends on a result screen that counts
up the damage and lights up to three stars.

It plays with the mouse or a touch screen (a floating joystick), the
keyboard or a gamepad, in English or Spanish.")
include(CPack)
