# Installs the module with its public headers and a CMake package, so that
# find_package(ktrandb CONFIG) gives ktrandb::ktrandb.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ktrandb EXPORT ktrandbTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ktrandb)

install(FILES ${KTRANDB_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ktrandb)

install(EXPORT ktrandbTargets
  NAMESPACE ktrandb::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ktrandb)

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/ktrandbConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ktrandbConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ktrandb)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ktrandbConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/ktrandbConfig.cmake
  ${PROJECT_BINARY_DIR}/ktrandbConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ktrandb)

if(KTRANDB_BUILD_TOOLS AND TARGET ktran)
  install(TARGETS ktran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
