# Debian packages, by CPack from an install of the build:
#
#   cmake --build <dir> --target package    (or: cd <dir> && cpack -G DEB)
#
#   libzorutilities1     the shared libraries (component Runtime)
#   libzorutilities-dev  headers, CMake and pkg-config files, the .so links and
#                        the GDB pretty-printers (component Development)
#
# The first line of a description is its synopsis; CPack indents the rest.
# The runtime package's name carries the SOVERSION, so that two ABIs can be
# installed side by side; its dependencies come from dpkg-shlibdeps and it
# ships a shlibs file and the ldconfig trigger.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorutilities)
set(CPACK_PACKAGE_VENDOR "ZorUtilities developers")
set(CPACK_PACKAGE_CONTACT "ZorUtilities developers <zorutilities@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzorutilities${ZORUTILITIES_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Insertion-ordered pointer hash tables, iterators, tag tables, a bit set
ZorUtilities is a small C++17 shared library: hash tables of pointers that
keep insertion order, reference-counted iterators, tag tables, a growable
bit set and a time stamp. This package holds the shared libraries.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzorutilities-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Insertion-ordered pointer hash tables - development files
ZorUtilities is a small C++17 shared library: hash tables of pointers that
keep insertion order, reference-counted iterators, tag tables, a growable
bit set and a time stamp. This package holds the headers, the CMake and
pkg-config files and the GDB pretty-printers.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libzorutilities${ZORUTILITIES_SOVERSION} (= ${PROJECT_VERSION})")

# The loader cache is refreshed by dpkg's ldconfig trigger, not by scripts.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/triggers)

# Each package's documentation directory holds the change log, compressed the
# way Debian wants it: gzip -9n, maximum compression and no time stamp.
find_program(ZORUTILITIES_GZIP gzip)
if(ZORUTILITIES_GZIP)
  execute_process(COMMAND ${ZORUTILITIES_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  foreach(Component Runtime Development)
    string(TOUPPER ${Component} Upper)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${Upper}_PACKAGE_NAME}
            COMPONENT ${Component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
