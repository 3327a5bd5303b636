# shellcheck shell=bash
# Sourced by the scripts: how many jobs the builds and the test runs use, one
# rule for all: CMAKE_BUILD_PARALLEL_LEVEL when it is set, else one per core.
# Sets `jobs` (for `cmake --build -j` and `ctest -j`) and exports
# CMAKE_BUILD_PARALLEL_LEVEL with the same number, so that every build started
# from the script, the tests' own CMake builds included, uses it too.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
