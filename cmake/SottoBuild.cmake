# Compiler flags and the helper that turns one source folder into one component.

include(${CMAKE_CURRENT_LIST_DIR}/SottoSystemHeaders.cmake)

set(SOTTO_WARNINGS -Wall -Wextra)
# g++ 12 at -O2/-O3 reports these on libstdc++'s own inlined string and vector code
# (false positives that depend on the optimiser), so they are not errors here.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SOTTO_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
if(SOTTO_WERROR)
  list(APPEND SOTTO_WARNINGS -Werror)
endif()

if(SOTTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The sanitizer defaults (library leak suppressions) that every sanitized executable
# links: the player, the tests and the fuzz targets.
function(sotto_write_sanitizer_defaults)
  file(READ ${PROJECT_SOURCE_DIR}/cmake/library-leaks.supp SOTTO_LEAK_SUPPRESSIONS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp.in
                 ${PROJECT_BINARY_DIR}/generated/sanitizer_defaults.cpp @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/library-leaks.supp)
endfunction()
set(SOTTO_SANITIZER_DEFAULTS ${PROJECT_BINARY_DIR}/generated/sanitizer_defaults.cpp)
sotto_write_sanitizer_defaults()

if(SOTTO_SSE2_ONLY)
  add_compile_definitions(SOTTO_SSE2_ONLY)
endif()

# Every function and object in a section of its own: the player's link drops what it
# never calls and lays out the code a file run executes in one place.
add_compile_options(-ffunction-sections -fdata-sections)

# The components that decode samples are built with the build type's full optimisation.
# Their functions start on 64-byte boundaries: where the link places them then no longer
# shifts their loops against the processor's fetch blocks (which moved the Layer III
# decoder's speed by up to 7% from one link order to another).
set(SOTTO_SAMPLE_COMPONENTS sotto_format_rules sotto_mpeg sotto_mpeg_layer2 sotto_mpeg_layer3 sotto_wave sotto_flac
    sotto_vorbis sotto_opus sotto_ffmpeg sotto_library_codec)
# The engine, whose steps run once per block, gets -O2 (about half the size of -O3's
# code; -Os would divide by constants with division instructions there). The rest runs
# once per stream or per block with little work (set-up, options, tags, file input and
# output, sound devices) and is optimised for size, so that the player maps less of it.
set(SOTTO_BLOCK_COMPONENTS sotto_engine)
set(SOTTO_BLOCK_OPTIMISATION $<$<CONFIG:Release>:-O2>)
set(SOTTO_CONTROL_OPTIMISATION $<$<CONFIG:Release>:-Os>)
set(SOTTO_SAMPLE_ALIGNMENT -falign-functions=64)

set_property(GLOBAL PROPERTY SOTTO_COMPONENTS "")

# sotto_component(NAME dir...) : every .cpp/.c of the given folders (not recursive)
# becomes one object library that libsotto is assembled from.
function(sotto_component name)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_compile_options(${name} PRIVATE ${SOTTO_WARNINGS})
  if(name IN_LIST SOTTO_SAMPLE_COMPONENTS)
    target_compile_options(${name} PRIVATE ${SOTTO_SAMPLE_ALIGNMENT})
  elseif(name IN_LIST SOTTO_BLOCK_COMPONENTS)
    target_compile_options(${name} PRIVATE ${SOTTO_BLOCK_OPTIMISATION})
  else()
    target_compile_options(${name} PRIVATE ${SOTTO_CONTROL_OPTIMISATION})
  endif()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/engine/include>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  set_property(GLOBAL APPEND PROPERTY SOTTO_COMPONENTS ${name})
endfunction()

# Libraries a component needs from the system (plain link names such as "asound"),
# passed on to libsotto and to its pkg-config file.
set_property(GLOBAL PROPERTY SOTTO_LINK_LIBS "")
function(sotto_link_system_library component lib)
  target_link_libraries(${component} PUBLIC ${lib})
  get_property(known GLOBAL PROPERTY SOTTO_LINK_LIBS)
  if(NOT lib IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY SOTTO_LINK_LIBS ${lib})
  endif()
endfunction()
