# Windows packages: a portable zip (wcmerge.exe, the README as text, the
# examples) and an NSIS installer with a Start-menu entry and an uninstaller
# (silent with /S). Both carry the same files.
install(TARGETS wcmerge RUNTIME DESTINATION .)
# The README as text a Windows user opens with a double click.
configure_file(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_BINARY_DIR}/README.txt COPYONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt copyright DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/data ${CMAKE_SOURCE_DIR}/examples/expected
        DESTINATION examples)
install(FILES ${CMAKE_SOURCE_DIR}/examples/README.md ${CMAKE_SOURCE_DIR}/examples/limit_class_b_10m.csv
        DESTINATION examples)
# The shipped limits, in a folder beside wcmerge.exe, where it looks for them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/report/limits/ DESTINATION limits FILES_MATCHING PATTERN "*.csv")

set(CPACK_PACKAGE_NAME wcmerge)
set(CPACK_PACKAGE_VENDOR "wcmerge developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merge measurement curves into worst-case curves")
set(CPACK_PACKAGE_FILE_NAME wcmerge-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY wcmerge)
# The installer's licence page shows the licence's own text.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_PACKAGE_NAME "wcmerge ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "wcmerge")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES wcmerge wcmerge)
set(CPACK_NSIS_MENU_LINKS README.txt "wcmerge README")
set(CPACK_NSIS_MODIFY_PATH OFF)
# A 64-bit installer, like the program: it runs where the program runs.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The installer is wcmerge-<version>-win64-setup.exe, the zip
# wcmerge-<version>-win64.zip.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows_cpack.cmake)
include(CPack)
