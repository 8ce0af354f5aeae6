# 32-bit Windows through mingw-w64: the target the host loads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(K729_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${K729_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${K729_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${K729_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${K729_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-built tests and tools run under Wine (K729Wine.cmake puts the Wine
# stage's launcher in front of it for the project's own targets).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
