# Which engine the Windows program is built for: CORVANE_REAL_ENGINE.
#
# Demo build (the default, CORVANE_ENGINE_IMPORT_LIBRARY empty): the project's
# stand-in engine (stand_in_engine/) and two stand-in plugin libraries take the
# place of the real ones, and the package holds the demo's placeholder data,
# its session and its configuration file. The tests run in this build.
#
# Real-engine build, chosen by setting CORVANE_ENGINE_IMPORT_LIBRARY: every
# input below is then required, except the configuration file. Nothing of the
# stand-ins is built; Corvane.exe links the given import libraries, and the
# package holds Corvane.exe, the given DLLs, the configuration file when one
# is given, and data/ with the given files and folder, nothing else. The
# tests need the stand-in engine, so this build has them off (preset
# windows-real). Configure stops with one error per input that is missing,
# unreadable or misnamed, naming its variable.

set(CORVANE_ENGINE_IMPORT_LIBRARY "" CACHE FILEPATH
    "Import library of the real flutter_windows.dll (flutter_windows.dll.lib); set: a real-engine build, empty: the demo build on the stand-in engine")
set(CORVANE_ENGINE_DLL "" CACHE FILEPATH
    "Real-engine build: flutter_windows.dll, shipped beside Corvane.exe")
set(CORVANE_APP_LIBRARY "" CACHE FILEPATH
    "Real-engine build: the compiled application (app.so), shipped as data/app.so")
set(CORVANE_ICU_DATA "" CACHE FILEPATH
    "Real-engine build: the ICU data file (icudtl.dat), shipped as data/icudtl.dat")
set(CORVANE_FLUTTER_ASSETS "" CACHE PATH
    "Real-engine build: the application's flutter_assets folder, shipped as data/flutter_assets")
set(CORVANE_SHARE_PLUS_PLUGIN_DLL "" CACHE FILEPATH
    "Real-engine build: share_plus_plugin.dll, shipped beside Corvane.exe")
set(CORVANE_SHARE_PLUS_PLUGIN_IMPORT_LIBRARY "" CACHE FILEPATH
    "Real-engine build: import library of share_plus_plugin.dll")
set(CORVANE_URL_LAUNCHER_PLUGIN_DLL "" CACHE FILEPATH
    "Real-engine build: url_launcher_windows_plugin.dll, shipped beside Corvane.exe")
set(CORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY "" CACHE FILEPATH
    "Real-engine build: import library of url_launcher_windows_plugin.dll")
set(CORVANE_APP_CONFIGURATION "" CACHE FILEPATH
    "Real-engine build, optional: the application's virore-services-desktop.json or virore-services.json, shipped beside Corvane.exe (the program reads it from its working directory)")

set(corvane_real_engine_only_inputs
  CORVANE_ENGINE_DLL CORVANE_APP_LIBRARY CORVANE_ICU_DATA CORVANE_FLUTTER_ASSETS
  CORVANE_SHARE_PLUS_PLUGIN_DLL CORVANE_SHARE_PLUS_PLUGIN_IMPORT_LIBRARY
  CORVANE_URL_LAUNCHER_PLUGIN_DLL CORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY
  CORVANE_APP_CONFIGURATION)

if("${CORVANE_ENGINE_IMPORT_LIBRARY}" STREQUAL "")
  set(CORVANE_REAL_ENGINE OFF)
  # An input given without the switch would be ignored without a word.
  foreach(variable IN LISTS corvane_real_engine_only_inputs)
    if(NOT "${${variable}}" STREQUAL "")
      message(SEND_ERROR "${variable}: set, but only a real-engine build uses it, and "
                         "CORVANE_ENGINE_IMPORT_LIBRARY, which chooses that build, is empty")
    endif()
  endforeach()
  return()
endif()
set(CORVANE_REAL_ENGINE ON)

if(NOT WIN32)
  message(FATAL_ERROR "CORVANE_ENGINE_IMPORT_LIBRARY: a real engine is for the Windows build only")
endif()
if(CORVANE_BUILD_TESTS)
  message(FATAL_ERROR "CORVANE_BUILD_TESTS: the tests run on the stand-in engine; configure a "
                      "real-engine build with -DCORVANE_BUILD_TESTS=OFF (preset windows-real)")
endif()

# corvane_check_engine_input(VARIABLE FILE|FOLDER [OPTIONAL] [NAMES name...]):
# reports one error naming VARIABLE when its path is not set (unless
# OPTIONAL), does not exist, cannot be read, is not of the kind, or is called
# by none of NAMES (the names the program loads it by). A folder's files are
# read when the package is made.
function(corvane_check_engine_input variable kind)
  cmake_parse_arguments(C "OPTIONAL" "" "NAMES" ${ARGN})
  set(path "${${variable}}")
  get_filename_component(name "${path}" NAME)
  set(problem "")
  if(path STREQUAL "")
    if(NOT C_OPTIONAL)
      set(problem "not set; a real-engine build needs it")
    endif()
  elseif(NOT EXISTS "${path}")
    # EXISTS is false too for what is there but cannot be read: its folder
    # tells the two apart.
    get_filename_component(folder "${path}" DIRECTORY)
    file(GLOB listed RELATIVE "${folder}" LIST_DIRECTORIES true "${folder}/*")
    if(IS_SYMLINK "${path}")
      set(problem "${path} is a link to a missing or unreadable file")
    elseif(name IN_LIST listed)
      set(problem "${path} cannot be read")
    else()
      set(problem "${path} does not exist")
    endif()
  elseif(kind STREQUAL FOLDER AND NOT IS_DIRECTORY "${path}")
    set(problem "${path} is not a folder")
  elseif(kind STREQUAL FILE AND IS_DIRECTORY "${path}")
    set(problem "${path} is a folder, not a file")
  elseif(C_NAMES AND NOT name IN_LIST C_NAMES)
    string(REPLACE ";" " or " names "${C_NAMES}")
    set(problem "${path} is called ${name}, but the program loads it as ${names}")
  endif()
  if(NOT problem STREQUAL "")
    message(SEND_ERROR "${variable}: ${problem}")
    set_property(GLOBAL APPEND PROPERTY corvane_engine_input_errors ${variable})
  endif()
endfunction()

corvane_check_engine_input(CORVANE_ENGINE_IMPORT_LIBRARY FILE)
corvane_check_engine_input(CORVANE_ENGINE_DLL FILE NAMES flutter_windows.dll)
corvane_check_engine_input(CORVANE_APP_LIBRARY FILE)
corvane_check_engine_input(CORVANE_ICU_DATA FILE)
corvane_check_engine_input(CORVANE_FLUTTER_ASSETS FOLDER)
corvane_check_engine_input(CORVANE_SHARE_PLUS_PLUGIN_DLL FILE NAMES share_plus_plugin.dll)
corvane_check_engine_input(CORVANE_SHARE_PLUS_PLUGIN_IMPORT_LIBRARY FILE)
corvane_check_engine_input(CORVANE_URL_LAUNCHER_PLUGIN_DLL FILE NAMES url_launcher_windows_plugin.dll)
corvane_check_engine_input(CORVANE_URL_LAUNCHER_PLUGIN_IMPORT_LIBRARY FILE)
corvane_check_engine_input(CORVANE_APP_CONFIGURATION FILE OPTIONAL
  NAMES virore-services-desktop.json virore-services.json)

get_property(errors GLOBAL PROPERTY corvane_engine_input_errors)
if(errors)
  list(LENGTH errors count)
  message(FATAL_ERROR "The real-engine build has ${count} bad input(s), each reported above.")
endif()
