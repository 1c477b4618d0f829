# Debian packages, by CPack from an install of the build:
#
#   cmake --build <dir> --target package    (or: cd <dir> && cpack -G DEB)
#
#   libzorutilities1            libZorUtilities (component Runtime)
#   libzorutilities-dev         its headers, CMake and pkg-config files, the .so
#                               link and the GDB pretty-printers (Development)
#   libzorutilities-syskern1    the bundled SYSKERN stand-in (SyskernRuntime)
#   libzorutilities-syskern-dev its header and .so link (SyskernDevelopment)
#   libzorutilities-doc         the HTML API reference, when doxygen built it
#                               (Reference)
#   <each>-dbgsym               the separate debug information, when the build
#                               has any (-g, as dpkg-buildflags gives it)
#
# The stand-in carries the platform's file names, so its packages provide and
# conflict with the platform's: libzorutilities1 depends on the virtual
# libsyskern1, which either satisfies, and never conflicts with the platform.
# Built with ZORUTILITIES_USE_EXTERNAL_SYSKERN there is no stand-in to package.
#
# Each package holds a machine-readable copyright file and a Debian change
# log; the libraries' packages a symbols file, a shlibs file and dpkg's
# ldconfig trigger, and no maintainer scripts.
set(ZORUTILITIES_DEB_MAINTAINER "ZorUtilities packager <packager@zorutilities.invalid>" CACHE STRING
  "Maintainer field of the Debian packages (the default is a placeholder: set your own)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorutilities)
set(CPACK_PACKAGE_VENDOR "The ZorUtilities authors")
set(CPACK_PACKAGE_CONTACT "${ZORUTILITIES_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# CPack strips the files itself and keeps what it strips in the -dbgsym
# packages.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zorutilities)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORUTILITIES_DEB_MAINTAINER}")

set(ZorDebDir ${PROJECT_BINARY_DIR}/packaging)
set(ZorDebDescription "ZorUtilities is a small C++17 shared library: hash tables of pointers that
keep insertion order, reference-counted iterators, tag tables, a growable
bit set and a time stamp.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzorutilities${ZORUTILITIES_SOVERSION})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Insertion-ordered pointer hash tables, iterators, tag tables, a bit set
${ZorDebDescription} This package holds the shared library.")
# dpkg-shlibdeps gives the C and C++ runtimes; SYSKERN, which is in no
# package at build time, is the virtual package.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS libsyskern${ZORUTILITIES_SOVERSION})
# Where dpkg-shlibdeps finds the stand-in, relative to the package's staging
# directory, in which it runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../SyskernRuntime/usr/${CMAKE_INSTALL_LIBDIR})

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzorutilities-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE_DEPENDENT ON)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Insertion-ordered pointer hash tables - development files
${ZorDebDescription} This package holds the headers, the CMake and
pkg-config files and the GDB pretty-printers.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libzorutilities${ZORUTILITIES_SOVERSION} (= ${PROJECT_VERSION}), libsyskern-dev")

set(CPACK_COMPONENTS_ALL Runtime Development)
if(NOT ZORUTILITIES_USE_EXTERNAL_SYSKERN)
  list(APPEND CPACK_COMPONENTS_ALL SyskernRuntime SyskernDevelopment)
  set(CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_NAME libzorutilities-syskern${ZORUTILITIES_SOVERSION})
  set(CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_SYSKERNRUNTIME_DESCRIPTION
    "Stand-in for the platform library SYSKERN
${ZorDebDescription} This package holds the bundled stand-in for the
platform library SYSKERN, for systems that lack the platform's own.")
  set(CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_PROVIDES libsyskern${ZORUTILITIES_SOVERSION})
  set(CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_CONFLICTS libsyskern${ZORUTILITIES_SOVERSION})
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_PACKAGE_NAME libzorutilities-syskern-dev)
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_PACKAGE_ARCHITECTURE_DEPENDENT ON)
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_DESCRIPTION
    "Stand-in for the platform library SYSKERN - development files
${ZorDebDescription} This package holds the header and the link of
the bundled stand-in for the platform library SYSKERN.")
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_PACKAGE_DEPENDS
    "libzorutilities-syskern${ZORUTILITIES_SOVERSION} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_PACKAGE_PROVIDES libsyskern-dev)
  set(CPACK_DEBIAN_SYSKERNDEVELOPMENT_PACKAGE_CONFLICTS libsyskern-dev)
endif()

if(ZORUTILITIES_HTML_REFERENCE)
  list(APPEND CPACK_COMPONENTS_ALL Reference)
  set(CPACK_DEBIAN_REFERENCE_PACKAGE_NAME libzorutilities-doc)
  set(CPACK_DEBIAN_REFERENCE_PACKAGE_SECTION doc)
  set(CPACK_DEBIAN_REFERENCE_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_REFERENCE_DESCRIPTION
    "Insertion-ordered pointer hash tables - API reference
${ZorDebDescription} This package holds the API reference in HTML, in
/usr/share/doc/ZorUtilities/html.")
  # Registered with doc-base, which lists it in the system's documentation.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/doc-base.in ${ZorDebDir}/doc-base/libzorutilities-doc @ONLY)
  install(FILES ${ZorDebDir}/doc-base/libzorutilities-doc DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
          COMPONENT Reference EXCLUDE_FROM_ALL)
endif()

# The control files of the library packages. shlibs and symbols name the
# package a dependent needs: for the stand-in, the virtual package, without a
# version (symbols' minimal version 0), which the platform's own satisfies.
# The symbols file is made from the built library, with the mangled names,
# and every symbol of the ABI baseline must be in it.
set(ZorSyskernPackage libsyskern${ZORUTILITIES_SOVERSION})
set(ZorLibraryPackages RUNTIME)
file(WRITE ${ZorDebDir}/RUNTIME/shlibs
  "libZorUtilities ${ZORUTILITIES_SOVERSION} ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
if(NOT ZORUTILITIES_USE_EXTERNAL_SYSKERN)
  file(WRITE ${ZorDebDir}/SYSKERNRUNTIME/shlibs "libSYSKERN ${ZORUTILITIES_SOVERSION} ${ZorSyskernPackage}\n")
  list(APPEND ZorLibraryPackages SYSKERNRUNTIME)
endif()
# ELF platforms only: a DLL has no SONAME, and no Debian package.
set(ZorSymbolFiles "")
function(zor_deb_symbols Target Package Dependency Version BuildDepends)
  set(Output ${ZorDebDir}/${Package}/symbols)
  add_custom_command(OUTPUT ${Output}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${Target}>
            -DSONAME=$<TARGET_SONAME_FILE_NAME:${Target}> -DPACKAGE=${Dependency}
            -DVERSION=${Version} -DBUILD_DEPENDS=${BuildDepends} "-DBASELINE=${ARGN}"
            -DOUTPUT=${Output} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/MakeSymbols.cmake
    DEPENDS ${Target} ${ARGN} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/MakeSymbols.cmake
    COMMENT "Debian symbols file of ${Target}")
  set(ZorSymbolFiles ${ZorSymbolFiles} ${Output} PARENT_SCOPE)
endfunction()
if(CMAKE_NM AND NOT WIN32 AND NOT APPLE)
  zor_deb_symbols(ZorUtilities RUNTIME ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} ${PROJECT_VERSION}
                  ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME} ${PROJECT_SOURCE_DIR}/abi/ZorUtilities.symbols)
  if(NOT ZORUTILITIES_USE_EXTERNAL_SYSKERN)
    zor_deb_symbols(ZorUtilitiesSYSKERN SYSKERNRUNTIME ${ZorSyskernPackage} 0 libsyskern-dev)
  endif()
  add_custom_target(zor_deb_symbols ALL DEPENDS ${ZorSymbolFiles})
endif()
foreach(Package IN LISTS ZorLibraryPackages)
  # The loader cache is refreshed by dpkg's ldconfig trigger, not by scripts.
  file(WRITE ${ZorDebDir}/${Package}/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_${Package}_PACKAGE_CONTROL_EXTRA ${ZorDebDir}/${Package}/shlibs ${ZorDebDir}/${Package}/triggers)
  if(ZorSymbolFiles)
    list(APPEND CPACK_DEBIAN_${Package}_PACKAGE_CONTROL_EXTRA ${ZorDebDir}/${Package}/symbols)
  endif()
endforeach()
# What CPack's DEB generator gets wrong for Debian (ldconfig maintainer
# scripts, the -dbgsym packages' md5sums and documentation, the .comment
# section) is put right once the packages are built.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/FixPackages.cmake)

# The documentation directory of each package: the copyright file (the
# licence in the machine-readable format) and a Debian change log, compressed
# the way Debian wants it (gzip -9n: no time stamp). The change log's date is
# SOURCE_DATE_EPOCH's when set, so that the packages can be rebuilt bit for bit.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE LicenseLines)
list(FILTER LicenseLines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(LicenseText "")
foreach(Line IN LISTS LicenseLines)
  if(Line STREQUAL "")
    set(Line ".")
  endif()
  string(APPEND LicenseText " ${Line}\n")
endforeach()
string(REGEX REPLACE "^ \\.\n( \\.\n)*" "" LicenseText "${LicenseText}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${ZorDebDir}/copyright @ONLY)

# One date for everything in the packages that has one: the change log's
# and, clamped to it by dpkg-deb, every file's (FixPackages.cmake). It is
# SOURCE_DATE_EPOCH when set, else the checked-out commit's, else the time
# CHANGELOG.md was last changed; never the time of the build, so that two
# builds of one commit give the same packages.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZorDebEpoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(ZorDebEpoch "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE ZorDebEpoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE Result ERROR_QUIET)
    if(NOT Result EQUAL 0)
      set(ZorDebEpoch "")
    endif()
  endif()
  if(NOT ZorDebEpoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG.md ZorDebEpoch "%s" UTC)
  endif()
endif()
if(NOT ZorDebEpoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${ZorDebEpoch}', not a number of seconds")
endif()
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when the environment has it.
set(ZorEpochWasSet "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${ZorDebEpoch})
string(TIMESTAMP ZorDebDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(ZorEpochWasSet STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
set(CPACK_ZOR_SOURCE_DATE_EPOCH ${ZorDebEpoch})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${ZorDebDir}/changelog @ONLY)
find_program(ZORUTILITIES_GZIP gzip)
if(ZORUTILITIES_GZIP)
  execute_process(COMMAND ${ZORUTILITIES_GZIP} -9nc ${ZorDebDir}/changelog
                  OUTPUT_FILE ${ZorDebDir}/changelog.gz)
endif()
# lintian's package-name-doesnt-match-sonames on the stand-in is intended: its
# overrides file, in the package, says why.
if(NOT ZORUTILITIES_USE_EXTERNAL_SYSKERN)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/syskern.lintian-overrides.in
                 ${ZorDebDir}/lintian/${CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_NAME} @ONLY)
  install(FILES ${ZorDebDir}/lintian/${CPACK_DEBIAN_SYSKERNRUNTIME_PACKAGE_NAME}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT SyskernRuntime EXCLUDE_FROM_ALL)
endif()
foreach(Component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${Component} Package)
  set(Doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${Package}_PACKAGE_NAME})
  install(FILES ${ZorDebDir}/copyright DESTINATION ${Doc} COMPONENT ${Component} EXCLUDE_FROM_ALL)
  if(ZORUTILITIES_GZIP)
    install(FILES ${ZorDebDir}/changelog.gz DESTINATION ${Doc} COMPONENT ${Component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

include(CPack)
