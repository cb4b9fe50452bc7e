# Windows packages: a portable zip (wcmerge.exe for the desktop, wcmerge.com
# for consoles, the Windows README, the examples) and an NSIS installer with
# a Start-menu entry and an uninstaller (silent with /S). Both carry the
# same files.
install(TARGETS wcmerge wcmerge_console RUNTIME DESTINATION .)
# The Windows README (Windows steps, no Linux commands, no links to files
# that are not shipped) as text with CR LF, opened with a double click.
configure_file(README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt copyright DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/data ${CMAKE_SOURCE_DIR}/examples/expected
        DESTINATION examples)
install(FILES ${CMAKE_SOURCE_DIR}/examples/README.md ${CMAKE_SOURCE_DIR}/examples/limit_class_b_10m.csv
        DESTINATION examples)

set(CPACK_PACKAGE_NAME wcmerge)
set(CPACK_PACKAGE_VENDOR "wcmerge developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merge measurement curves into worst-case curves")
set(CPACK_PACKAGE_FILE_NAME wcmerge-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY wcmerge)
# One registry key for every version (not "wcmerge <version>"): an update
# finds the earlier install, uninstalls it and goes to its folder.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY wcmerge)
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
# The Apps entry shows the program's own icon; the last page has a "Run
# wcmerge" box.
set(CPACK_NSIS_INSTALLED_ICON_NAME wcmerge.exe)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN wcmerge.exe)
# CPack's NSIS template with the changes the installer needs
# (packaging/nsis/NSIS.template.in, marked "wcmerge:"): the earlier
# install's folder as the default, the earlier uninstaller and its folder
# removed, the vendor's registry key removed once empty.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/nsis)
set(CPACK_NSIS_MODIFY_PATH OFF)
# A 64-bit installer, like the program: it runs where the program runs.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The installer is wcmerge-<version>-win64-setup.exe, the zip
# wcmerge-<version>-win64.zip.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows_cpack.cmake)
include(CPack)
