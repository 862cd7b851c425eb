# Builds the Debian package with CPack and runs lintian on it: no error may be reported.
# Run by CTest with BUILD_DIR and LINTIAN.
file(GLOB old ${BUILD_DIR}/tavrel-quillon_*.deb)
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()
file(GLOB deb ${BUILD_DIR}/tavrel-quillon_*.deb)
if(NOT deb)
  message(FATAL_ERROR "cpack made no package:\n${output}")
endif()
# lintian refuses to run as root without this.
execute_process(COMMAND ${LINTIAN} --allow-root --fail-on error --info ${deb}
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("${report}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian reports errors")
endif()
