# Installs the build into a scratch prefix and checks that every file lands where the
# desktop and the program itself look for it. Run by CTest with BUILD_DIR, PREFIX, APP_ID.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
    bin/tavrel-quillon
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/icons/hicolor/scalable/apps/tavrel-quillon.svg
    share/icons/hicolor/48x48/apps/tavrel-quillon.png
    share/icons/hicolor/256x256/apps/tavrel-quillon.png
    share/tavrel-quillon/help/index.html
    share/tavrel-quillon/help/cli.html
    share/tavrel-quillon/help/main-window.png
    share/tavrel-quillon/help/list-menu.png
    share/man/man1/tavrel-quillon.1.gz
    share/man/man1/tavrel-quillon-cli.1.gz
    share/doc/tavrel-quillon/copyright
    share/doc/tavrel-quillon/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/${APP_ID}.desktop entry)
if(NOT entry MATCHES "\nExec=tavrel-quillon %F\n" OR NOT entry MATCHES "\nIcon=tavrel-quillon\n")
  message(FATAL_ERROR "the desktop entry does not start the installed program with its icon")
endif()
file(REMOVE_RECURSE ${PREFIX})
