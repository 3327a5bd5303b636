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

# corvane_test(NAME name SOURCES source ... LIBS lib ... [LABELS l ...]
#              [DATA_HOME folder])
# One test executable, registered as one CTest test (run through Wine in the
# Windows build by CMAKE_CROSSCOMPILING_EMULATOR), linked with GoogleTest and
# the shared test support (testing/). Label "concurrency" marks tests that the
# ThreadSanitizer build runs. DATA_HOME gives the test an application-data
# folder, where heartbeat stores go: natively XDG_DATA_HOME is set to `folder`
# in the calling directory's build folder, never the user's own (under Wine
# the Windows side takes the private prefix's folder). Tests given the same
# folder share it.
function(corvane_test)
  cmake_parse_arguments(T "" "NAME;DATA_HOME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  corvane_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvane_test_support GTest::gmock
                        GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 120)
  if(T_DATA_HOME)
    set_tests_properties(${T_NAME} PROPERTIES
                         ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_DATA_HOME})
  endif()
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

# corvane_dpi_test(NAME name DPI dpi COMMAND target [args...])
# One CTest test that runs `target` with the monitor at `dpi` and
# CORVANE_EXPECTED_DPI set to it, so the test can fail when the setting did
# not take effect. Wine reads the display DPI per prefix, at program start:
# 96 is the private prefix's own; any other DPI gets a prefix of its own,
# BUILD/wineprefix-dpiDPI, listed in BUILD/wine-dpi-prefixes, which
# scripts/wine-session creates up front (changing the DPI of the shared
# prefix would race the tests that run beside it).
function(corvane_dpi_test)
  cmake_parse_arguments(T "" "NAME;DPI" "COMMAND" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set(environment CORVANE_EXPECTED_DPI=${T_DPI})
  if(NOT T_DPI EQUAL 96)
    list(APPEND environment WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-dpi${T_DPI})
    set_property(GLOBAL APPEND PROPERTY CORVANE_WINE_DPIS ${T_DPI})
    get_property(dpis GLOBAL PROPERTY CORVANE_WINE_DPIS)
    list(REMOVE_DUPLICATES dpis)
    list(JOIN dpis "\n" lines)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-dpi-prefixes CONTENT "${lines}\n")
  endif()
  # At least one test ran and passed; a skipped one fails the run.
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 120
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  (FAILED|SKIPPED) \\]")
endfunction()
