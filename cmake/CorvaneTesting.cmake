# GoogleTest is compiled from the sources of Debian's googletest package, with
# the same compiler and flags as the code under test (sanitizers natively,
# mingw-w64 for the Windows build, whose tests then run under Wine).
set(CORVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${CORVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The ThreadSanitizer build compiles only the tests labelled "concurrency".
add_custom_target(concurrency_tests)

# corvane_test(NAME name SOURCES a_test.cc ... LIBS lib ... [LABELS l ...])
# One test executable, registered as one CTest test (run through Wine in the
# Windows build by CMAKE_CROSSCOMPILING_EMULATOR). Label "concurrency" marks
# tests that the ThreadSanitizer build runs.
function(corvane_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  corvane_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 120)
  if(CMAKE_CROSSCOMPILING)
    # Under Wine a process can vanish with exit code 0 part-way through (Wine 8
    # ends the caller of an oversized CreateProcessW line that way): count a
    # run only when GoogleTest itself reports that every test passed.
    set_tests_properties(${T_NAME} PROPERTIES
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\." FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    if("concurrency" IN_LIST T_LABELS)
      add_dependencies(concurrency_tests ${T_NAME})
    endif()
  endif()
endfunction()
