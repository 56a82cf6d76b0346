# libsotto: every component's objects in one library.
get_property(components GLOBAL PROPERTY SOTTO_COMPONENTS)
set(objects "")
foreach(c IN LISTS components)
  list(APPEND objects $<TARGET_OBJECTS:${c}>)
endforeach()
add_library(sotto ${objects})
add_library(sotto::sotto ALIAS sotto)
target_include_directories(sotto PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/engine/include>
  $<INSTALL_INTERFACE:include>)
find_package(Threads REQUIRED)
target_link_libraries(sotto PUBLIC Threads::Threads)
get_property(system_libs GLOBAL PROPERTY SOTTO_LINK_LIBS)
target_link_libraries(sotto PUBLIC ${system_libs})
set_target_properties(sotto PROPERTIES OUTPUT_NAME sotto)
