# sotto_require_header(HEADER <path> PACKAGE <debian-package> [TARGETS <target>...])
#
# Stops the configuration with a message that names the Debian package to install when
# a system header the build needs cannot be found, instead of letting the compiler fail
# later on a missing include. The folder that holds the header is added to the include
# path of the given targets (as a system folder), so a header that lives in a folder of
# its own (for example <opusfile.h> in /usr/include/opus) can be included by its name.
# The search result is cached; a header that was missing is searched for again on the
# next configuration, so installing the package and re-running CMake is enough.
function(sotto_require_header)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "HEADER;PACKAGE" "TARGETS;PATH_SUFFIXES")
  if(NOT arg_HEADER OR NOT arg_PACKAGE)
    message(FATAL_ERROR "sotto_require_header: HEADER and PACKAGE are required")
  endif()
  string(MAKE_C_IDENTIFIER "SOTTO_HEADER_DIR_${arg_HEADER}" var)
  find_path(${var} NAMES ${arg_HEADER} PATH_SUFFIXES ${arg_PATH_SUFFIXES}
    DOC "Folder that holds ${arg_HEADER}")
  mark_as_advanced(${var})
  if(NOT ${var})
    message(FATAL_ERROR
      "The header <${arg_HEADER}> was not found. Install the Debian package ${arg_PACKAGE} "
      "(apt-get install ${arg_PACKAGE}, or scripts/install-deps for everything the build "
      "needs), then configure again.")
  endif()
  foreach(target IN LISTS arg_TARGETS)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} SYSTEM INTERFACE ${${var}})
    else()
      target_include_directories(${target} SYSTEM PRIVATE ${${var}})
    endif()
  endforeach()
endfunction()
