# Shared part of the cross toolchains (mingw-i686.cmake, mingw-x86_64.cmake): Windows with
# the MinGW-w64 posix-thread compilers of the triple QUORVEL_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUORVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUORVEL_MINGW_TRIPLE}-ar)
set(CMAKE_RANLIB ${QUORVEL_MINGW_TRIPLE}-ranlib)
set(QUORVEL_MINGW_SYSROOT /usr/${QUORVEL_MINGW_TRIPLE})

# SSE2 scalar maths for everything: x87 extended precision changes truncated results.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The dependency prefix (scripts/deps) comes before the MinGW sysroot.
set(CMAKE_FIND_ROOT_PATH ${QUORVEL_DEPS_PREFIX} ${QUORVEL_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
