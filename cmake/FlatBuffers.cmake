# FlatBuffers: the schema compiler runs on the build machine (Debian's flatc);
# the runtime library is Debian's natively and, for the Windows build, the one
# that scripts/build-flatbuffers-mingw compiles from Debian's source package.

find_program(CORVANE_FLATC flatc REQUIRED NO_CMAKE_FIND_ROOT_PATH)

if(WIN32)
  set(CORVANE_FLATBUFFERS_MINGW_PREFIX ${PROJECT_SOURCE_DIR}/build/windows-deps/flatbuffers-mingw
      CACHE PATH "FlatBuffers built for mingw-w64 (scripts/build-flatbuffers-mingw)")
  find_package(FlatBuffers CONFIG REQUIRED
               PATHS ${CORVANE_FLATBUFFERS_MINGW_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_package(FlatBuffers CONFIG REQUIRED)
endif()

# corvane_flatbuffers_schema(TARGET schema.fbs): generates schema_generated.h
# (accessors, builders, verifiers) into the build folder at build time and
# makes it includable by TARGET as "<folder of the schema>/schema_generated.h".
function(corvane_flatbuffers_schema target schema)
  get_filename_component(name ${schema} NAME_WE)
  get_filename_component(abs ${schema} ABSOLUTE)
  file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out_dir ${PROJECT_BINARY_DIR}/generated/${rel_dir})
  set(out ${out_dir}/${name}_generated.h)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CORVANE_FLATC} --cpp -o ${out_dir} ${abs}
    DEPENDS ${abs}
    COMMENT "flatc ${name}.fbs"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} SYSTEM PUBLIC ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC flatbuffers::flatbuffers)
endfunction()

# corvane_text_constant(TARGET file.txt SYMBOL): compiles the file's text into
# TARGET as `extern const char SYMBOL[];` (NUL-terminated), declared in
# "<folder of the file>/<name>_text.h", so the program embeds the file itself.
function(corvane_text_constant target file symbol)
  get_filename_component(name ${file} NAME_WE)
  get_filename_component(abs ${file} ABSOLUTE)
  file(RELATIVE_PATH rel_dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out_dir ${PROJECT_BINARY_DIR}/generated/${rel_dir})
  add_custom_command(
    OUTPUT ${out_dir}/${name}_text.h ${out_dir}/${name}_text.cc
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DSYMBOL=${symbol}
            -DHEADER=${out_dir}/${name}_text.h -DSOURCE=${out_dir}/${name}_text.cc
            -P ${PROJECT_SOURCE_DIR}/cmake/TextConstant.cmake
    DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/TextConstant.cmake
    COMMENT "embedding ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_dir}/${name}_text.cc ${out_dir}/${name}_text.h)
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
endfunction()
