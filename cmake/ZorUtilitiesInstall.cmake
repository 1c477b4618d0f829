# The CMake package, installed and in the build tree, and the pkg-config file.
#
#   find_package(ZorUtilities CONFIG) with CMAKE_PREFIX_PATH=<install prefix>
#   find_package(ZorUtilities CONFIG) with CMAKE_PREFIX_PATH=<build directory>
#   pkg-config ZorUtilities           with PKG_CONFIG_PATH=<prefix>/<libdir>/pkgconfig
#
# Both packages define ZorUtilities::ZorUtilities and ZorUtilities::SYSKERN,
# the names an embedding parent sees as aliases.
include(CMakePackageConfigHelpers)
set(ZORUTILITIES_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZorUtilities)

write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ZorUtilitiesConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)

# Installed.
install(EXPORT ZorUtilitiesTargets
  NAMESPACE ZorUtilities::
  FILE ZorUtilitiesTargets.cmake
  DESTINATION ${ZORUTILITIES_CMAKE_DIR}
  COMPONENT Development)
# The installed package names the stand-in SYSKERN by its link, libSYSKERN.so,
# not by its real file, libSYSKERN.so.<version>: a platform's own SYSKERN of
# the same SONAME (a Debian system's, which the packages accept in place of
# the stand-in) then serves as well.
if(NOT ZORUTILITIES_USE_EXTERNAL_SYSKERN AND NOT WIN32 AND NOT APPLE)
  install(CODE "set(ZOR_CMAKE_DIR \"${ZORUTILITIES_CMAKE_DIR}\")
                set(ZOR_SYSKERN_FILE \"libSYSKERN.so.${PROJECT_VERSION}\")" COMPONENT Development)
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZorUtilitiesSyskernLink.cmake COMPONENT Development)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZorUtilitiesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install-package/ZorUtilitiesConfig.cmake
  INSTALL_DESTINATION ${ZORUTILITIES_CMAKE_DIR})
install(FILES
  ${PROJECT_BINARY_DIR}/install-package/ZorUtilitiesConfig.cmake
  ${PROJECT_BINARY_DIR}/ZorUtilitiesConfigVersion.cmake
  DESTINATION ${ZORUTILITIES_CMAKE_DIR}
  COMPONENT Development)

# The build tree: the files at its top, where find_package looks first under a
# prefix. Its targets point into the build and source trees.
export(EXPORT ZorUtilitiesTargets
  NAMESPACE ZorUtilities::
  FILE ${PROJECT_BINARY_DIR}/ZorUtilitiesTargets.cmake)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZorUtilitiesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZorUtilitiesConfig.cmake
  INSTALL_DESTINATION .
  INSTALL_PREFIX ${PROJECT_BINARY_DIR})

# pkg-config. The file names the prefix of the install itself, as given at
# install time (cmake --install --prefix, relative to the working directory
# as CMake takes it), so that its flags are plain paths. DESTDIR stays out of
# it: a package's file names the prefix it is unpacked to. A tree moved
# elsewhere: pkg-config --define-prefix.
if(ZORUTILITIES_USE_EXTERNAL_SYSKERN)
  # The platform's SYSKERN is found the platform's way.
  set(ZORUTILITIES_PC_SYSKERN_CFLAGS "")
  set(ZORUTILITIES_PC_SYSKERN_LIBS "")
else()
  set(ZORUTILITIES_PC_SYSKERN_CFLAGS " -I\${includedir}/SYSKERN")
  set(ZORUTILITIES_PC_SYSKERN_LIBS " -lSYSKERN")
endif()
foreach(Dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${Dir}}")
    set(ZORUTILITIES_PC_${Dir} "${CMAKE_INSTALL_${Dir}}")
  else()
    set(ZORUTILITIES_PC_${Dir} "\${prefix}/${CMAKE_INSTALL_${Dir}}")
  endif()
endforeach()
# Everything but the prefix now; the prefix when installing.
set(ZORUTILITIES_PC_PREFIX "@ZORUTILITIES_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZorUtilities.pc.in ${PROJECT_BINARY_DIR}/ZorUtilities.pc.in @ONLY)
install(CODE "
  get_filename_component(ZORUTILITIES_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file([==[${PROJECT_BINARY_DIR}/ZorUtilities.pc.in]==]
                 [==[${PROJECT_BINARY_DIR}/install-package/ZorUtilities.pc]==] @ONLY)"
  COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/install-package/ZorUtilities.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

# The licence, in <datadir>/doc/ZorUtilities. Not in the Debian packages,
# which carry it in their copyright files.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation)
