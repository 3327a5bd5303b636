# Compiler settings for the project's own targets. Outside code (GoogleTest,
# FlatBuffers, generated headers) is built without -Werror.

if(WIN32)
  set(CORVANE_PLATFORM windows)
else()
  set(CORVANE_PLATFORM posix)
endif()

if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=${CORVANE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CORVANE_SANITIZE})
  if(CORVANE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

if(CORVANE_BUILD_FUZZERS)
  # Coverage feedback for libFuzzer from all of the project's code, not only
  # from the fuzz targets' own files (which link with -fsanitize=fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # One self-contained executable per program: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Sections page-aligned in the file as they are in memory (the linker's
  # default file alignment is 512 bytes): Wine then maps each section straight
  # from the file, where with the default it reads every section into fresh
  # memory at each start (BENCHMARKS.md, "Start-up").
  add_link_options(-Wl,--file-alignment=0x1000)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
endif()

find_package(Threads REQUIRED)

# corvane_defaults(target): what every target of the project is built with:
#   - the include roots: the project's root (for paths such as
#     "flutter/encodable_value.h") and flutter/port/<platform>, the platform
#     seam of the engine's C interface (flutter_windows.h includes the
#     platform's flutter_platform_types.h);
#   - the warnings, errors when CORVANE_WARNINGS_AS_ERRORS is on; under clang
#     also the lock rules declared with thread_annotations.h (gcc has no such
#     analysis; the annotations expand to nothing there).
function(corvane_defaults target)
  target_include_directories(${target} PRIVATE
    ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/flutter/port/${CORVANE_PLATFORM})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor)
  if(CORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
endfunction()
