# Compiler settings shared by every target of the Windows build.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX
                        __USE_MINGW_ANSI_STDIO=1)
add_compile_options(-msse2 -mfpmath=sse -Wall -Wno-unknown-pragmas)
# A static runtime: the program is one .exe that runs unchanged on Windows.
add_link_options(-static -static-libgcc -static-libstdc++)

option(QUORVEL_TESTS "Build the tests" ON)

# Libraries include each other's headers by folder: "core/FileCipher.h"; each target
# sees only the folders that cmake/Layers.txt allows it.
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# quorvel_library(name sources... LINKS libs...)
function(quorvel_library name)
  cmake_parse_arguments(Q "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${Q_SOURCES})
  quorvel_layer(${name})
  if(Q_LINKS)
    target_link_libraries(${name} PUBLIC ${Q_LINKS})
  endif()
endfunction()
