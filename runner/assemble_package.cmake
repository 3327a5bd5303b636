# Script mode, run by the corvane_package target of a real-engine build. Makes
# PACKAGE_DIR hold exactly what a user ships, laid out as the program expects:
#   PROGRAM                        (Corvane.exe, linked there by the build)
#   flutter_windows.dll            ENGINE_DLL
#   share_plus_plugin.dll          SHARE_PLUS_PLUGIN_DLL
#   url_launcher_windows_plugin.dll URL_LAUNCHER_PLUGIN_DLL
#   virore-services*.json          APP_CONFIGURATION, when not empty
#   data/app.so                    APP_LIBRARY
#   data/icudtl.dat                ICU_DATA
#   data/flutter_assets/...        every file under the folder FLUTTER_ASSETS
# The DLLs and the configuration file keep their names (configure checked
# them). Whatever else is in PACKAGE_DIR, left by an earlier build or by an
# input since changed, is deleted. Files are copied by content, links
# followed, and only when they differ, so an unchanged package is untouched.

# Package path (relative) -> source path, in two parallel lists.
set(destinations "")
set(sources "")
macro(ship destination source)
  list(APPEND destinations "${destination}")
  list(APPEND sources "${source}")
endmacro()

foreach(file IN ITEMS "${ENGINE_DLL}" "${SHARE_PLUS_PLUGIN_DLL}" "${URL_LAUNCHER_PLUGIN_DLL}"
                      "${APP_CONFIGURATION}")
  if(NOT file STREQUAL "")
    get_filename_component(name "${file}" NAME)
    ship("${name}" "${file}")
  endif()
endforeach()
ship(data/app.so "${APP_LIBRARY}")
ship(data/icudtl.dat "${ICU_DATA}")
file(GLOB_RECURSE assets RELATIVE "${FLUTTER_ASSETS}" FOLLOW_SYMLINKS LIST_DIRECTORIES false
     "${FLUTTER_ASSETS}/*")
foreach(asset IN LISTS assets)
  ship("data/flutter_assets/${asset}" "${FLUTTER_ASSETS}/${asset}")
endforeach()

# The folders that hold the shipped files.
set(folders data data/flutter_assets)
foreach(destination IN LISTS destinations)
  get_filename_component(folder "${destination}" DIRECTORY)
  while(NOT folder STREQUAL "")
    list(APPEND folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)

# Away with everything else, and with anything of the wrong kind in a shipped
# file's or folder's place.
file(GLOB_RECURSE present RELATIVE "${PACKAGE_DIR}" LIST_DIRECTORIES true "${PACKAGE_DIR}/*")
foreach(entry IN LISTS present)
  set(path "${PACKAGE_DIR}/${entry}")
  if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    continue()  # inside a folder removed before
  endif()
  if(IS_SYMLINK "${path}")
    set(wanted FALSE)
  elseif(IS_DIRECTORY "${path}")
    list(FIND folders "${entry}" index)
    if(index GREATER_EQUAL 0)
      set(wanted TRUE)
    else()
      set(wanted FALSE)
    endif()
  else()
    list(FIND destinations "${entry}" index)
    if("${entry}" STREQUAL "${PROGRAM}" OR index GREATER_EQUAL 0)
      set(wanted TRUE)
    else()
      set(wanted FALSE)
    endif()
  endif()
  if(NOT wanted)
    file(REMOVE_RECURSE "${path}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${PACKAGE_DIR}/data/flutter_assets")
foreach(destination source IN ZIP_LISTS destinations sources)
  get_filename_component(folder "${PACKAGE_DIR}/${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${PACKAGE_DIR}/${destination}" ONLY_IF_DIFFERENT)
endforeach()
