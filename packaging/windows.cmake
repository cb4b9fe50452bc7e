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
# The shipped limits, in a folder beside wcmerge.exe, where it looks for them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/report/limits/ DESTINATION limits FILES_MATCHING PATTERN "*.csv")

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
# CPack's own NSIS template, as the installed CMake ships it, with the
# changes the installer needs made at configure time: the earlier
# install's folder as the default, the "Run wcmerge" box's text, the
# vendor's registry key removed once empty, the earlier uninstaller and its
# folder removed. A CMake whose template lacks a place stops the configure.
set(wc_nsis_template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${wc_nsis_template} wc_nsis)
function(wc_nsis_change old new)
  string(FIND "${wc_nsis}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${wc_nsis_template} has no \"${old}\" to change")
  endif()
  string(REPLACE "${old}" "${new}" changed "${wc_nsis}")
  set(wc_nsis "${changed}" PARENT_SCOPE)
endfunction()
wc_nsis_change(
  "  InstallDir \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"\n"
  "  InstallDir \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"\n  ;wcmerge: a reinstall or an update goes to the earlier install's folder\n  InstallDirRegKey HKLM \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\" \"\"\n")
wc_nsis_change("@CPACK_NSIS_INSTALLER_MUI_FINISHPAGE_RUN_CODE@\n"
               "!define MUI_FINISHPAGE_RUN_TEXT \"Run wcmerge\"\n@CPACK_NSIS_INSTALLER_MUI_FINISHPAGE_RUN_CODE@\n")
wc_nsis_change(
  "  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n"
  "  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n  ;wcmerge: the vendor's key goes too once nothing is left in it\n  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\"\n")
wc_nsis_change(
  "  IfErrors uninst_failed inst\n"
  "  IfErrors uninst_failed\n  ;wcmerge: run in place, the earlier uninstaller could remove neither\n  ;itself nor its folder: both go now, so no orphaned folder is left\n  Delete \"$3\\@CPACK_NSIS_UNINSTALL_NAME@.exe\"\n  RMDir \"$3\"\n  Goto inst\n")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/nsis/NSIS.template.in "${wc_nsis}")
configure_file(${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in
               ${CMAKE_CURRENT_BINARY_DIR}/nsis/NSIS.InstallOptions.ini.in COPYONLY)
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_BINARY_DIR}/nsis)
set(CPACK_NSIS_MODIFY_PATH OFF)
# A 64-bit installer, like the program: it runs where the program runs.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The installer is wcmerge-<version>-win64-setup.exe, the zip
# wcmerge-<version>-win64.zip.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows_cpack.cmake)
include(CPack)
