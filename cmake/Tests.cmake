# GoogleTest cross-compiled from Debian's sources, and the rule for test programs:
# each runs once under Wine (CMAKE_CROSSCOMPILING_EMULATOR) in the build's private prefix.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(QUORVEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run ${QUORVEL_WINEPREFIX})

# quorvel_test(name SOURCES ... LINKS ... [GUI]) - one GoogleTest program, one CTest entry.
function(quorvel_test name)
  cmake_parse_arguments(Q "GUI" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  quorvel_layer(${name})
  target_link_libraries(${name} PRIVATE ${Q_LINKS} test_support gtest gmock)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 900)
  endif()
  # Every test program gets its own scratch folder inside the build. A program that
  # crashed, or a test that failed, fails the entry whatever the exit code says: Wine
  # has been seen to end a crashed program with exit code 0.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${Q_TIMEOUT}
    ENVIRONMENT "QUORVEL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp/${name};QUORVEL_SOURCE=${CMAKE_SOURCE_DIR}"
    FAIL_REGULAR_EXPRESSION "Unhandled exception: ;\\[  FAILED  \\]")
endfunction()
