# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix threads flavour, which gives
# std::thread and std::mutex), linked with the static runtime so the programs need no DLLs
# beside them. Programs run here under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vrk_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vrk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vrk_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vrk_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${vrk_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian keeps the 64-bit loader outside PATH.
find_program(VRK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VRK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VRK_WINE64})
endif()
