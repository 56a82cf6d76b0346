# The decoding libraries of the FLAC, Vorbis and Opus codecs are opened at run time
# (dlopen), so the build needs only their headers. sotto_codec_library_headers finds
# them through pkg-config and stops the configuration with the Debian package to
# install when they are missing; nothing of the library is linked.
#   sotto_codec_library_headers(TARGET <target> MODULE <pkg-config module>
#                               HEADER <header> PACKAGE <debian package>)
find_package(PkgConfig QUIET)

function(sotto_codec_library_headers)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;MODULE;HEADER;PACKAGE" "")
  string(MAKE_C_IDENTIFIER "SOTTO_${arg_MODULE}" prefix)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(${prefix} QUIET ${arg_MODULE})
  endif()
  find_path(${prefix}_HEADER_DIR NAMES ${arg_HEADER} HINTS ${${prefix}_INCLUDE_DIRS})
  mark_as_advanced(${prefix}_HEADER_DIR)
  if(NOT ${prefix}_FOUND OR NOT ${prefix}_HEADER_DIR)
    unset(${prefix}_HEADER_DIR CACHE)
    message(FATAL_ERROR
      "The header <${arg_HEADER}> (pkg-config module ${arg_MODULE}) was not found. Install the "
      "Debian package ${arg_PACKAGE} (apt-get install ${arg_PACKAGE}, or scripts/install-deps "
      "for everything the build needs), then configure again.")
  endif()
  target_include_directories(${arg_TARGET} SYSTEM PRIVATE ${${prefix}_INCLUDE_DIRS} ${${prefix}_HEADER_DIR})
endfunction()
