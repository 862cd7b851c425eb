# Installation under a prefix (cmake --install) and the Debian package (cpack -G DEB):
# the executable, the desktop entry, the icons, the AppStream metadata and the help
# document. An installed executable finds its help in ../share/tavrel-quillon/help/ and,
# seeing that folder, keeps its settings in the user's configuration folder.
include(GNUInstallDirs)

set(TQ_APP_ID example.tavrel_quillon.TavrelQuillon)
set(TQ_DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/data)
# Debian looks for the copyright and the changelog under the package's name.
set(TQ_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tavrel-quillon)

install(TARGETS tavrel-quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TQ_DATA_DIR}/${TQ_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TQ_DATA_DIR}/${TQ_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TQ_DATA_DIR}/icons/tavrel-quillon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128 256)
  install(FILES ${TQ_DATA_DIR}/icons/tavrel-quillon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tavrel-quillon.png)
endforeach()
install(DIRECTORY ${TQ_DATA_DIR}/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrel-quillon/help)
install(FILES ${TQ_DATA_DIR}/debian/copyright DESTINATION ${TQ_DOC_DIR})

# Manual pages and the changelog are installed compressed, as Debian keeps them
# (gzip -n: no name or time stamp, so that a rebuild gives the same bytes).
find_program(TQ_GZIP gzip REQUIRED)
set(TQ_GZIPPED)
function(tq_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  set(gz ${CMAKE_BINARY_DIR}/gz/${name}.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
                     COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TQ_GZIP} ${source} ${gz}
                     DEPENDS ${source} VERBATIM)
  install(FILES ${gz} DESTINATION ${destination})
  set(TQ_GZIPPED ${TQ_GZIPPED} ${gz} PARENT_SCOPE)
endfunction()
tq_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/src/gui/tavrel-quillon.1 ${CMAKE_INSTALL_MANDIR}/man1)
tq_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/src/cli/tavrel-quillon-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)
tq_install_gzipped(${TQ_DATA_DIR}/debian/changelog ${TQ_DOC_DIR})
add_custom_target(gzipped_pages ALL DEPENDS ${TQ_GZIPPED})

# The build tree runs like an unpacked archive: the help document lies beside the executable.
file(GLOB TQ_HELP_PAGES CONFIGURE_DEPENDS ${TQ_DATA_DIR}/help/*)
foreach(page IN LISTS TQ_HELP_PAGES)
  get_filename_component(page_name ${page} NAME)
  configure_file(${page} ${CMAKE_BINARY_DIR}/help/${page_name} COPYONLY)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel-quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavrel-Quillon")
set(CPACK_PACKAGE_CONTACT "Tavrel-Quillon <dev@tavrel-quillon.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch file renamer with MP3 tag naming")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Gathers files into a list and renames them all at once by numbering, find and\n"
    "replace, insertion of characters, letter case or the files' ID3 tags, with a\n"
    "preview of every new name and undo of the last batch. Includes an ID3v1/ID3v2\n"
    "tag editor. The interface is in Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tavrel-quillon.example")
# Library dependencies are computed by dpkg-shlibdeps; Qt's Chinese translations are data
# that no linker sees, and the list needs a font with Chinese characters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(TQ_BUILD_TESTS)
  find_program(TQ_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
  find_program(TQ_APPSTREAMCLI appstreamcli REQUIRED)
  add_test(NAME desktop_entry_valid
           COMMAND ${TQ_DESKTOP_FILE_VALIDATE} ${TQ_DATA_DIR}/${TQ_APP_ID}.desktop)
  add_test(NAME appstream_metainfo_valid
           COMMAND ${TQ_APPSTREAMCLI} validate --no-net ${TQ_DATA_DIR}/${TQ_APP_ID}.metainfo.xml)
  # desktop-file-validate reports problems but exits 0 for some of them: any output fails.
  set_tests_properties(desktop_entry_valid PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
  # The Debian package as a user gets it: built with CPack and checked by lintian, which
  # must report no error (its warnings are printed with the test's output).
  find_program(TQ_LINTIAN lintian)
  find_program(TQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TQ_LINTIAN AND TQ_DPKG_SHLIBDEPS)
    add_test(NAME package_lintian
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DLINTIAN=${TQ_LINTIAN}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckPackage.cmake)
    set_tests_properties(package_lintian PROPERTIES RUN_SERIAL ON)
  endif()
  add_test(NAME install_layout
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DPREFIX=${CMAKE_BINARY_DIR}/install-layout-test -DAPP_ID=${TQ_APP_ID}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckInstallLayout.cmake)
endif()

# The window icon, built into the window code so that an uninstalled build shows it too
# (ProgramIcon() pulls the compiled resource out of the static library).
set_target_properties(renamer_ui PROPERTIES AUTORCC ON)
target_sources(renamer_ui PRIVATE ${TQ_DATA_DIR}/icons/tq_icons.qrc)
