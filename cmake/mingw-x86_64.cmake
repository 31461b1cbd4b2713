# Cross toolchain of the 64-bit Windows build, which the tests use on machines whose
# kernel does not run 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVEL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
