# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model, so std::thread and std::mutex work). The C++ and C run-time
# support libraries are linked statically: the .exe needs nothing beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WC_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${WC_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WC_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${WC_MINGW_PREFIX}-windres)
set(CMAKE_AR ${WC_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${WC_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW-w64 tree and the build tree's
# own dependencies, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${WC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# winpthread statically too: -static for the whole link keeps every
# MinGW run-time library inside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows programs of the build (tests, generators) run under Wine, in a
# Wine prefix of the build tree's own, quietly.
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  find_program(WC_WINE NAMES wine wine64)
  if(WC_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
        ${WC_WINE})
  endif()
endif()
