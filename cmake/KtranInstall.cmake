# Installs the module with its public headers, a CMake package (so that
# find_package(ktrandb CONFIG) gives ktrandb::ktrandb) and a pkg-config file
# (pkg-config --cflags --libs ktrandb).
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

# The prefix is known only at install time when --prefix is given, so the
# file is written then.
install(CODE "
  set(CMAKE_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/ktrandb.pc.in\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/ktrandb.pc\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/ktrandb.pc\")
")

if(KTRANDB_BUILD_TOOLS AND TARGET ktran)
  install(TARGETS ktran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/ktran.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/matching.md ${PROJECT_SOURCE_DIR}/docs/ktran.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/scripts/ktran-completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ktran)
endif()
