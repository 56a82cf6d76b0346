# Installation: the library, the public headers, a pkg-config file and a CMake package.
# The layout is the same under every prefix: bin/, include/sotto/, lib/, lib/pkgconfig/.
set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Object code libraries")
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS sotto EXPORT sottoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine/include/sotto
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(EXPORT sottoTargets NAMESPACE sotto:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sotto)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sottoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/sottoConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sotto)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sottoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/sottoConfig.cmake ${PROJECT_BINARY_DIR}/sottoConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/sotto)

get_property(system_libs GLOBAL PROPERTY SOTTO_LINK_LIBS)
set(dependencies "-lstdc++ -lm -pthread")
foreach(lib IN LISTS system_libs)
  string(APPEND dependencies " -l${lib}")
endforeach()
# A static libsotto needs its dependencies on every link line, not only with --static;
# a shared one names them as private.
if(BUILD_SHARED_LIBS)
  set(SOTTO_PC_LIBS "-lsotto")
  set(SOTTO_PC_LIBS_PRIVATE "${dependencies}")
else()
  set(SOTTO_PC_LIBS "-lsotto ${dependencies}")
  set(SOTTO_PC_LIBS_PRIVATE "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/sotto.pc.in ${PROJECT_BINARY_DIR}/sotto.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sotto.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/docs/sotto.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
