
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/platform/plat_process_posix.cpp" "CMakeFiles/wcruntime.dir/platform/plat_process_posix.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/platform/plat_process_posix.cpp.o.d"
  "/work/main/platform/plat_time_posix.cpp" "CMakeFiles/wcruntime.dir/platform/plat_time_posix.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/platform/plat_time_posix.cpp.o.d"
  "/work/main/runtime/control/error.cpp" "CMakeFiles/wcruntime.dir/runtime/control/error.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/runtime/control/error.cpp.o.d"
  "/work/main/runtime/control/flags.cpp" "CMakeFiles/wcruntime.dir/runtime/control/flags.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/runtime/control/flags.cpp.o.d"
  "/work/main/runtime/control/frame.cpp" "CMakeFiles/wcruntime.dir/runtime/control/frame.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/runtime/control/frame.cpp.o.d"
  "/work/main/runtime/control/message_box.cpp" "CMakeFiles/wcruntime.dir/runtime/control/message_box.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/runtime/control/message_box.cpp.o.d"
  "/work/main/runtime/control/startup.cpp" "CMakeFiles/wcruntime.dir/runtime/control/startup.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/runtime/control/startup.cpp.o.d"
  "/work/main/runtime/lowmem/lowmem.cpp" "CMakeFiles/wcruntime.dir/runtime/lowmem/lowmem.cpp.o" "gcc" "CMakeFiles/wcruntime.dir/runtime/lowmem/lowmem.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
