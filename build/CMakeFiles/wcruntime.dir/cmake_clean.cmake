file(REMOVE_RECURSE
  "CMakeFiles/wcruntime.dir/platform/plat_process_posix.cpp.o"
  "CMakeFiles/wcruntime.dir/platform/plat_process_posix.cpp.o.d"
  "CMakeFiles/wcruntime.dir/platform/plat_time_posix.cpp.o"
  "CMakeFiles/wcruntime.dir/platform/plat_time_posix.cpp.o.d"
  "CMakeFiles/wcruntime.dir/runtime/control/error.cpp.o"
  "CMakeFiles/wcruntime.dir/runtime/control/error.cpp.o.d"
  "CMakeFiles/wcruntime.dir/runtime/control/flags.cpp.o"
  "CMakeFiles/wcruntime.dir/runtime/control/flags.cpp.o.d"
  "CMakeFiles/wcruntime.dir/runtime/control/frame.cpp.o"
  "CMakeFiles/wcruntime.dir/runtime/control/frame.cpp.o.d"
  "CMakeFiles/wcruntime.dir/runtime/control/message_box.cpp.o"
  "CMakeFiles/wcruntime.dir/runtime/control/message_box.cpp.o.d"
  "CMakeFiles/wcruntime.dir/runtime/control/startup.cpp.o"
  "CMakeFiles/wcruntime.dir/runtime/control/startup.cpp.o.d"
  "CMakeFiles/wcruntime.dir/runtime/lowmem/lowmem.cpp.o"
  "CMakeFiles/wcruntime.dir/runtime/lowmem/lowmem.cpp.o.d"
  "libwcruntime.a"
  "libwcruntime.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/wcruntime.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
