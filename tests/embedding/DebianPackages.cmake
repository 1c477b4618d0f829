#===- DebianPackages.cmake - The CPack DEB pair, extracted and used -------===#
#
# Part of EmbeddingTest.cmake (case Packaging.Debian). A Release build for
# the prefix /usr, packaged by CPack; the two packages are checked (names,
# dependencies, which files each holds, SONAMEs), extracted with dpkg-deb -x
# into a directory of the test's own (never the machine's /usr), and a client
# is built against the extracted tree with CMake and with pkg-config and run.
# lintian, when installed, reports on both packages; its findings are shown,
# not judged.
#
#===----------------------------------------------------------------------===#
if(NOT DPKG_DEB)
  message(STATUS "dpkg-deb not found: skipped")
  return()
endif()

set(Build ${Work}/library-build)
step("configure a Release build for /usr"
     COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${Build} ${Common} ${LibraryOnly}
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr)
build("the library" ${Build})
step("package with CPack" COMMAND ${CMAKE_COMMAND} --build ${Build} --target package)

cache_value(${Build} CMAKE_INSTALL_LIBDIR Libdir)
file(GLOB Runtime ${Build}/packages/libzorutilities${SOVERSION}_${VERSION}_*.deb)
file(GLOB Dev ${Build}/packages/libzorutilities-dev_${VERSION}_*.deb)
if(NOT Runtime OR NOT Dev)
  file(GLOB Made ${Build}/packages/*.deb)
  message(FATAL_ERROR "expected libzorutilities${SOVERSION} and libzorutilities-dev, got: ${Made}")
endif()

function(control Deb Field Out)
  execute_process(COMMAND ${DPKG_DEB} -f ${Deb} ${Field} OUTPUT_VARIABLE Value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${Out} "${Value}" PARENT_SCOPE)
endfunction()

# The -dev package needs exactly this runtime; the runtime's own dependencies
# come from its libraries (libstdc++ at least).
control(${Dev} Depends DevDepends)
if(NOT DevDepends STREQUAL "libzorutilities${SOVERSION} (= ${VERSION})")
  message(FATAL_ERROR "libzorutilities-dev depends on '${DevDepends}'")
endif()
control(${Runtime} Depends RuntimeDepends)
if(NOT RuntimeDepends MATCHES "libstdc\\+\\+6")
  message(FATAL_ERROR "libzorutilities${SOVERSION} depends on '${RuntimeDepends}', not libstdc++6")
endif()
execute_process(COMMAND ${DPKG_DEB} --ctrl-tarfile ${Runtime} OUTPUT_FILE ${Work}/control.tar)
file(ARCHIVE_EXTRACT INPUT ${Work}/control.tar DESTINATION ${Work}/control)
file(READ ${Work}/control/shlibs Shlibs)
foreach(Library ZorUtilities SYSKERN)
  if(NOT Shlibs MATCHES "lib${Library} ${SOVERSION} libzorutilities${SOVERSION} \\(= ${VERSION}\\)")
    message(FATAL_ERROR "shlibs lacks lib${Library}:\n${Shlibs}")
  endif()
endforeach()

# Each package extracted on its own: the runtime holds the shared libraries
# and its change log, nothing else; the -dev package everything a developer needs.
set(Root ${Work}/root)
foreach(Package Runtime Dev)
  step("extract ${Package}" COMMAND ${DPKG_DEB} -x ${${Package}} ${Work}/${Package})
  step("extract ${Package} into the common root" COMMAND ${DPKG_DEB} -x ${${Package}} ${Root})
  tree(${Work}/${Package} ${Package}Files)
endforeach()
set(Lib usr/${Libdir})
set(ExpectedRuntime "")
foreach(Library SYSKERN ZorUtilities)
  list(APPEND ExpectedRuntime ${Lib}/lib${Library}.so.${SOVERSION} ${Lib}/lib${Library}.so.${VERSION})
endforeach()
list(APPEND ExpectedRuntime usr/share/doc/libzorutilities${SOVERSION}/changelog.gz)
list(SORT ExpectedRuntime)
if(NOT RuntimeFiles STREQUAL ExpectedRuntime)
  message(FATAL_ERROR "libzorutilities${SOVERSION} holds\n  ${RuntimeFiles}\nnot\n  ${ExpectedRuntime}")
endif()
foreach(File IN ITEMS usr/include/ZorUtilities/ZorHashTable.h
                      usr/include/ZorUtilities/ZorUtilitiesVersion.h
                      usr/include/SYSKERN/SYSKERN.h
                      ${Lib}/libZorUtilities.so ${Lib}/libSYSKERN.so
                      ${Lib}/cmake/ZorUtilities/ZorUtilitiesConfig.cmake
                      ${Lib}/pkgconfig/ZorUtilities.pc
                      usr/share/ZorUtilities/gdb/zor_printers.py
                      usr/share/gdb/auto-load/${Lib}/libZorUtilities.so.${VERSION}-gdb.py)
  if(NOT File IN_LIST DevFiles)
    message(FATAL_ERROR "libzorutilities-dev lacks ${File}")
  endif()
endforeach()
foreach(File IN LISTS DevFiles)
  if(File MATCHES "\\.so(\\.[0-9]+)+$")
    message(FATAL_ERROR "libzorutilities-dev holds a runtime file: ${File}")
  endif()
endforeach()

# The SONAMEs the runtime's name promises; the development links point at them.
foreach(Library ZorUtilities SYSKERN)
  execute_process(COMMAND ${READELF} -dW ${Root}/${Lib}/lib${Library}.so.${VERSION}
                  OUTPUT_VARIABLE Dynamic)
  if(NOT Dynamic MATCHES "\\(SONAME\\)[^\n]*\\[lib${Library}\\.so\\.${SOVERSION}\\]")
    message(FATAL_ERROR "lib${Library}.so.${VERSION} lacks the SONAME lib${Library}.so.${SOVERSION}")
  endif()
  file(READ_SYMLINK ${Root}/${Lib}/lib${Library}.so Link)
  if(NOT Link STREQUAL "lib${Library}.so.${SOVERSION}")
    message(FATAL_ERROR "lib${Library}.so points at ${Link}")
  endif()
endforeach()

# A CMake client of the extracted tree.
set(Client ${Work}/cmake-client)
step("configure a client against the extracted packages"
     COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/client -B ${Client} ${Common} -DCMAKE_PREFIX_PATH=${Root}/usr)
cache_value(${Client} ZorUtilities_DIR PackageDir)
if(NOT PackageDir STREQUAL "${Root}/${Lib}/cmake/ZorUtilities")
  message(FATAL_ERROR "the client found the package in ${PackageDir}")
endif()
build("the client" ${Client})
set(ENV{LD_LIBRARY_PATH} ${Root}/${Lib})
run_client("the CMake client" ${Client}/zor_client)

# A pkg-config client: the unpacked tree is the sysroot of the packages' /usr.
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${Root}/${Lib}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${Root}/${Lib}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${Root})
  set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
  set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
  step("pkg-config --cflags --libs" COMMAND ${PKG_CONFIG} --cflags --libs ZorUtilities OUTPUT Flags)
  string(STRIP "${Flags}" Flags)
  separate_arguments(Flags UNIX_COMMAND "${Flags}")
  separate_arguments(CompileFlags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(LinkFlags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
  step("build the client with pkg-config"
       COMMAND ${CXX_COMPILER} -std=c++17 ${CompileFlags} -DZOR_CLIENT_EXPECTED_VERSION="${VERSION}"
               ${TEST_DIR}/client/main.cpp ${Flags} ${LinkFlags} -o ${Work}/pkg-config-client)
  run_client("the pkg-config client" ${Work}/pkg-config-client)
endif()

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${Runtime} ${Dev}
                  OUTPUT_VARIABLE Findings ERROR_VARIABLE Findings RESULT_VARIABLE Result)
  message(STATUS "lintian (exit ${Result}):\n${Findings}")
else()
  message(STATUS "lintian not installed: no lintian findings")
endif()
