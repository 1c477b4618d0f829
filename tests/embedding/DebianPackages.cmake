#===- DebianPackages.cmake - The Debian packages, installed and used ------===#
#
# Part of EmbeddingTest.cmake (case Packaging.Debian). A Release build for
# the prefix /usr with the distribution's build flags (dpkg-buildflags, all
# hardening on), packaged by CPack. The packages are checked (names,
# dependencies, control files, which files each holds, SONAMEs, symbols);
# installed by dpkg into scratch roots, one with a fake platform SYSKERN
# package, where a client is built and run; extracted with dpkg-deb -x into
# a directory of the test's own (never the machine's /usr), where a client is
# built with CMake and with pkg-config and run, and GDB prints through the
# packaged printers with the -dbgsym package's debug information. lintian,
# when installed, must report nothing but the tags of debian/lintian-allowed.txt.
# A second build of the same tree gives the same packages, byte for byte.
#
#===----------------------------------------------------------------------===#
if(NOT DPKG_DEB)
  message(STATUS "dpkg-deb not found: skipped")
  return()
endif()

# The flags a Debian package build uses: -g, -O2, the stack protector,
# _FORTIFY_SOURCE, -z relro and -z now.
set(DebFlags "")
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
  foreach(Name CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${Name} OUTPUT_VARIABLE ${Name}
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(DebFlags "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} ${CPPFLAGS} ${CXXFLAGS}"
               "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS} ${LDFLAGS}")
else()
  message(STATUS "dpkg-buildflags not found: the distribution's build flags are not used")
endif()

# The packages' date comes from the tree, not from the caller's environment.
unset(ENV{SOURCE_DATE_EPOCH})
set(Build ${Work}/library-build)
function(package Title)
  step("configure a Release build for /usr${Title}"
       COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${Build} ${Common} ${LibraryOnly} ${DebFlags}
               -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr)
  build("the library${Title}" ${Build})
  step("package with CPack${Title}" COMMAND ${CMAKE_COMMAND} --build ${Build} --target package)
endfunction()
package("")

cache_value(${Build} CMAKE_INSTALL_LIBDIR Libdir)
# Each package's variable (its file, once found) and name.
set(Packages Runtime Dev Syskern SyskernDev)
set(PackageNames libzorutilities${SOVERSION} libzorutilities-dev
                 libzorutilities-syskern${SOVERSION} libzorutilities-syskern-dev)
file(GLOB Made RELATIVE ${Build}/packages ${Build}/packages/*.*deb)
set(Expected "")
foreach(Var Name IN ZIP_LISTS Packages PackageNames)
  file(GLOB ${Var} ${Build}/packages/${Name}_${VERSION}_*.deb)
  list(APPEND Expected ${Name})
endforeach()
if(DebFlags)
  # The libraries' debug information, split off into -dbgsym packages.
  foreach(Name libzorutilities${SOVERSION} libzorutilities-syskern${SOVERSION})
    list(APPEND Expected ${Name}-dbgsym)
  endforeach()
  file(GLOB RuntimeDbgsym ${Build}/packages/libzorutilities${SOVERSION}-dbgsym_${VERSION}_*.ddeb)
endif()
# The HTML reference, when doxygen built it.
if(EXISTS ${Build}/docs/html/index.html)
  list(APPEND Expected libzorutilities-doc)
  file(GLOB Doc ${Build}/packages/libzorutilities-doc_${VERSION}_all.deb)
endif()
list(TRANSFORM Made REPLACE "_.*" "")
list(SORT Made)
list(SORT Expected)
if(NOT Made STREQUAL Expected)
  message(FATAL_ERROR "expected the packages\n  ${Expected}\ngot\n  ${Made}")
endif()

function(control Deb Field Out)
  execute_process(COMMAND ${DPKG_DEB} -f ${Deb} ${Field} OUTPUT_VARIABLE Value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${Out} "${Value}" PARENT_SCOPE)
endfunction()

# Dependencies: the -dev package needs exactly this runtime; the runtime
# needs the C++ runtime (from its libraries) and any SYSKERN, the stand-in's
# or the platform's, which the stand-in provides and conflicts with.
function(expect_control Var Field Pattern)
  control(${${Var}} ${Field} Value)
  if(NOT Value MATCHES "${Pattern}")
    message(FATAL_ERROR "${Var} package: ${Field} is '${Value}', not like '${Pattern}'")
  endif()
endfunction()
expect_control(Dev Depends "^libzorutilities${SOVERSION} \\(= ${VERSION}\\), libsyskern-dev$")
expect_control(Runtime Depends "(^|, )libstdc\\+\\+6 ")
expect_control(Runtime Depends "(^|, )libsyskern${SOVERSION}(,|$)")
expect_control(Syskern Provides "^libsyskern${SOVERSION}$")
expect_control(Syskern Conflicts "^libsyskern${SOVERSION}$")
expect_control(SyskernDev Provides "^libsyskern-dev$")
expect_control(SyskernDev Conflicts "^libsyskern-dev$")
expect_control(SyskernDev Depends "^libzorutilities-syskern${SOVERSION} \\(= ${VERSION}\\)$")

# The library packages' control files: shlibs, symbols and the ldconfig
# trigger, and no maintainer script.
foreach(Var Runtime Syskern)
  file(MAKE_DIRECTORY ${Work}/control)
  execute_process(COMMAND ${DPKG_DEB} -e ${${Var}} ${Work}/control/${Var} COMMAND_ERROR_IS_FATAL ANY)
  tree(${Work}/control/${Var} ControlFiles)
  if(NOT ControlFiles STREQUAL "control;md5sums;shlibs;symbols;triggers")
    message(FATAL_ERROR "${Var} package: control files ${ControlFiles}")
  endif()
  file(READ ${Work}/control/${Var}/triggers Triggers)
  if(NOT Triggers STREQUAL "activate-noawait ldconfig\n")
    message(FATAL_ERROR "${Var} package: triggers\n${Triggers}")
  endif()
endforeach()
file(READ ${Work}/control/Runtime/shlibs Shlibs)
if(NOT Shlibs STREQUAL "libZorUtilities ${SOVERSION} libzorutilities${SOVERSION} (>= ${VERSION})\n")
  message(FATAL_ERROR "the runtime's shlibs:\n${Shlibs}")
endif()
file(READ ${Work}/control/Syskern/shlibs Shlibs)
if(NOT Shlibs STREQUAL "libSYSKERN ${SOVERSION} libsyskern${SOVERSION}\n")
  message(FATAL_ERROR "the stand-in's shlibs:\n${Shlibs}")
endif()

# Each package extracted on its own: the libraries' packages hold the shared
# library and its documentation, nothing else; the -dev packages everything
# a developer needs.
set(Root ${Work}/root)
foreach(Package IN LISTS Packages)
  step("extract ${Package}" COMMAND ${DPKG_DEB} -x ${${Package}} ${Work}/${Package})
  step("extract ${Package} into the common root" COMMAND ${DPKG_DEB} -x ${${Package}} ${Root})
  tree(${Work}/${Package} ${Package}Files)
endforeach()
set(Lib usr/${Libdir})
# expect_library_package(Package Library Name [Extra...]): the package holds
# the shared library, its documentation and the Extra files, nothing else.
function(expect_library_package Package Library Name)
  set(Expected ${Lib}/lib${Library}.so.${SOVERSION} ${Lib}/lib${Library}.so.${VERSION}
               usr/share/doc/${Name}/changelog.gz usr/share/doc/${Name}/copyright ${ARGN})
  list(SORT Expected)
  if(NOT ${Package}Files STREQUAL Expected)
    message(FATAL_ERROR "${Name} holds\n  ${${Package}Files}\nnot\n  ${Expected}")
  endif()
endfunction()
expect_library_package(Runtime ZorUtilities libzorutilities${SOVERSION})
expect_library_package(Syskern SYSKERN libzorutilities-syskern${SOVERSION}
                       usr/share/lintian/overrides/libzorutilities-syskern${SOVERSION})
set(Expected ${Lib}/libSYSKERN.so usr/include/SYSKERN/SYSKERN.h
             usr/share/doc/libzorutilities-syskern-dev/changelog.gz
             usr/share/doc/libzorutilities-syskern-dev/copyright)
list(SORT Expected)
if(NOT SyskernDevFiles STREQUAL Expected)
  message(FATAL_ERROR "libzorutilities-syskern-dev holds\n  ${SyskernDevFiles}\nnot\n  ${Expected}")
endif()
foreach(File IN ITEMS usr/include/ZorUtilities/ZorHashTable.h
                      usr/include/ZorUtilities/ZorUtilitiesVersion.h
                      ${Lib}/libZorUtilities.so
                      ${Lib}/cmake/ZorUtilities/ZorUtilitiesConfig.cmake
                      ${Lib}/pkgconfig/ZorUtilities.pc
                      usr/share/ZorUtilities/gdb/zor_printers.py
                      usr/share/gdb/auto-load/${Lib}/libZorUtilities.so.${VERSION}-gdb.py
                      usr/share/doc/libzorutilities-dev/copyright)
  if(NOT File IN_LIST DevFiles)
    message(FATAL_ERROR "libzorutilities-dev lacks ${File}")
  endif()
endforeach()
foreach(File IN LISTS DevFiles)
  if(File MATCHES "\\.so(\\.[0-9]+)+$|SYSKERN")
    message(FATAL_ERROR "libzorutilities-dev holds a file of another package: ${File}")
  endif()
endforeach()

# The reference: the pages a user opens, for every architecture.
if(Doc)
  step("extract the reference" COMMAND ${DPKG_DEB} -x ${Doc} ${Work}/Doc)
  step("extract the reference into the common root" COMMAND ${DPKG_DEB} -x ${Doc} ${Root})
  tree(${Work}/Doc DocFiles)
  foreach(File IN ITEMS usr/share/doc/ZorUtilities/html/index.html
                        usr/share/doc/ZorUtilities/html/classZorHashTable.html
                        usr/share/doc/libzorutilities-doc/copyright
                        usr/share/doc-base/libzorutilities-doc)
    if(NOT File IN_LIST DocFiles)
      message(FATAL_ERROR "libzorutilities-doc lacks ${File}")
    endif()
  endforeach()
  list(FILTER DocFiles EXCLUDE REGEX "^usr/share/doc/(ZorUtilities/html|libzorutilities-doc)/|^usr/share/doc-base/libzorutilities-doc$")
  if(DocFiles)
    message(FATAL_ERROR "libzorutilities-doc holds more than the reference: ${DocFiles}")
  endif()
  control(${Doc} Architecture DocArchitecture)
  if(NOT DocArchitecture STREQUAL "all")
    message(FATAL_ERROR "libzorutilities-doc is for architecture ${DocArchitecture}, not all")
  endif()
endif()

# The copyright file is the licence, machine-readable; the change log a
# Debian one of this version.
file(READ ${Root}/usr/share/doc/libzorutilities${SOVERSION}/copyright Copyright)
foreach(Pattern "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                "\nUpstream-Name: ZorUtilities\nUpstream-Contact: The ZorUtilities authors\n"
                "\nCopyright: 2026 The ZorUtilities authors\nLicense: Expat\n"
                "\nLicense: Expat\n Permission is hereby granted, free of charge,"
                "\n \\.\n THE SOFTWARE IS PROVIDED \"AS IS\"")
  if(NOT Copyright MATCHES "${Pattern}")
    message(FATAL_ERROR "the copyright file lacks '${Pattern}':\n${Copyright}")
  endif()
endforeach()
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -dc ${Root}/usr/share/doc/libzorutilities${SOVERSION}/changelog.gz
                OUTPUT_VARIABLE Changelog COMMAND_ERROR_IS_FATAL ANY)
if(NOT Changelog MATCHES "^zorutilities \\(${VERSION}\\) unstable; urgency=medium\n")
  message(FATAL_ERROR "not a Debian change log of ${VERSION}:\n${Changelog}")
endif()

# The symbols file matches the packaged library exactly: dpkg-gensymbols
# fails on any symbol added or lost.
find_program(DPKG_GENSYMBOLS dpkg-gensymbols)
if(DPKG_GENSYMBOLS)
  file(MAKE_DIRECTORY ${Work}/gensymbols)
  step("compare the symbols file with the library"
       COMMAND ${DPKG_GENSYMBOLS} -plibzorutilities${SOVERSION} -P${Work}/Runtime
               -I${Work}/control/Runtime/symbols -v${VERSION} -c4 -O${Work}/gensymbols/symbols)
endif()

# The SONAMEs the runtime's name promises; the development links point at them.
foreach(Library ZorUtilities SYSKERN)
  zor_check_shared_library(${Root}/${Lib} ${Library} ${VERSION} ${SOVERSION} NAMELINK)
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
  zor_pkg_config_client(${Root}/${Lib}/pkgconfig ${Root}/${Lib} ${Work}/pkg-config-client SYSROOT ${Root})
endif()

# dpkg's own view, in scratch roots with databases of their own. A fake
# platform package owns the platform's SYSKERN files (a library of the same
# SONAME, another file name, its link and header); the C and C++ runtimes are
# empty stand-ins, so that only SYSKERN decides.
find_program(DPKG dpkg)
if(DPKG)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE Arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  function(fake_package Name Provides)
    set(Tree ${Work}/fake/${Name})
    file(MAKE_DIRECTORY ${Tree}/DEBIAN)
    file(WRITE ${Tree}/DEBIAN/control "Package: ${Name}\nVersion: 99.0\nArchitecture: ${Arch}\n"
               "Maintainer: Test <test@example.org>\nDescription: fake ${Name}\n")
    if(Provides)
      file(APPEND ${Tree}/DEBIAN/control "Provides: ${Provides}\n")
    endif()
    step("build the fake package ${Name}"
         COMMAND ${DPKG_DEB} --root-owner-group -b ${Tree} ${Work}/fake/${Name}.deb)
  endfunction()
  control(${Runtime} Depends RuntimeDepends)
  string(REGEX REPLACE " *\\([^)]*\\)" "" Needed "${RuntimeDepends}")
  string(REPLACE ", " ";" Needed "${Needed}")
  list(REMOVE_ITEM Needed libsyskern${SOVERSION})
  set(Base "")
  foreach(Name IN LISTS Needed)
    fake_package(${Name} "")
    list(APPEND Base ${Work}/fake/${Name}.deb)
  endforeach()
  set(Tree ${Work}/fake/libsyskern${SOVERSION})
  set(PlatformFile libSYSKERN.so.${SOVERSION}.7.0)
  file(MAKE_DIRECTORY ${Tree}/${Lib} ${Tree}/usr/include/SYSKERN)
  separate_arguments(CompileFlags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(SharedFlags UNIX_COMMAND "${SHARED_LINKER_FLAGS}")
  step("build the platform's SYSKERN"
       COMMAND ${CXX_COMPILER} -shared -fPIC ${CompileFlags} ${TEST_DIR}/parent/syskern/SYSKERN.cpp
               -Wl,-soname,libSYSKERN.so.${SOVERSION} ${SharedFlags} -o ${Tree}/${Lib}/${PlatformFile})
  file(CREATE_LINK ${PlatformFile} ${Tree}/${Lib}/libSYSKERN.so.${SOVERSION} SYMBOLIC)
  file(CREATE_LINK libSYSKERN.so.${SOVERSION} ${Tree}/${Lib}/libSYSKERN.so SYMBOLIC)
  file(COPY_FILE ${TEST_DIR}/parent/syskern/SYSKERN.h ${Tree}/usr/include/SYSKERN/SYSKERN.h)
  fake_package(libsyskern${SOVERSION} libsyskern-dev)
  function(dpkg_in Dir Out)
    file(MAKE_DIRECTORY ${Dir}/var/lib/dpkg/info ${Dir}/var/lib/dpkg/updates ${Dir}/var/lib/dpkg/triggers)
    file(TOUCH ${Dir}/var/lib/dpkg/status)
    execute_process(COMMAND ${DPKG} --root=${Dir} --log=/dev/null --force-not-root --force-script-chrootless
                            ${ARGN}
                    RESULT_VARIABLE Result OUTPUT_VARIABLE Text ERROR_VARIABLE Text)
    set(${Out} ${Result} PARENT_SCOPE)
    set(${Out}Text "${Text}" PARENT_SCOPE)
  endfunction()
  # Beside the platform's SYSKERN: the library and its -dev package install,
  # the stand-in does not.
  set(Platform ${Work}/platform-root)
  dpkg_in(${Platform} Result --install ${Base} ${Work}/fake/libsyskern${SOVERSION}.deb)
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "the fake platform did not install:\n${ResultText}")
  endif()
  dpkg_in(${Platform} Result --install ${Runtime} ${Dev})
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "the library does not install beside the platform's SYSKERN:\n${ResultText}")
  endif()
  foreach(File ${Lib}/libSYSKERN.so.${SOVERSION} usr/include/SYSKERN/SYSKERN.h)
    dpkg_in(${Platform} Result --search /${File})
    if(NOT ResultText MATCHES "^libsyskern${SOVERSION}: /${File}\n$")
      message(FATAL_ERROR "/${File} is not the platform's alone:\n${ResultText}")
    endif()
  endforeach()
  dpkg_in(${Platform} Result --install ${Syskern})
  if(Result EQUAL 0 OR NOT ResultText MATCHES "conflicts with libsyskern${SOVERSION}")
    message(FATAL_ERROR "the stand-in installed over the platform's SYSKERN:\n${ResultText}")
  endif()
  # A CMake client of the installed packages runs on the platform's SYSKERN.
  set(Client ${Work}/platform-client)
  step("configure a client against the packages on the platform's SYSKERN"
       COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/client -B ${Client} ${Common}
               -DCMAKE_PREFIX_PATH=${Platform}/usr)
  build("the client on the platform's SYSKERN" ${Client})
  set(ENV{LD_LIBRARY_PATH} ${Platform}/${Lib})
  run_client("the client on the platform's SYSKERN" ${Client}/zor_client)
  set(ENV{LD_LIBRARY_PATH} ${Root}/${Lib})
  # Without it: the stand-in satisfies the library.
  set(Plain ${Work}/plain-root)
  dpkg_in(${Plain} Result --install ${Base} ${Syskern} ${Runtime})
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "libzorutilities${SOVERSION} does not install with the stand-in:\n${ResultText}")
  endif()
else()
  message(STATUS "dpkg not found: no installs beside a platform SYSKERN")
endif()

# GDB through the packaged printers and the -dbgsym package's debug
# information: a reference parameter and a typed wrapper print in full, and
# every class of the library is described.
find_program(GDB gdb)
if(GDB AND RuntimeDbgsym AND NOT CXX_FLAGS MATCHES "-fsanitize")
  step("extract the -dbgsym package" COMMAND ${DPKG_DEB} -x ${RuntimeDbgsym} ${Root})
  separate_arguments(CompileFlags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(LinkFlags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
  step("build the debuggee against the extracted packages"
       COMMAND ${CXX_COMPILER} -std=c++17 -O0 -g ${CompileFlags} -I${Root}/usr/include
               -I${Root}/usr/include/SYSKERN ${TEST_DIR}/gdb/Debuggee.cpp ${LinkFlags}
               -L${Root}/${Lib} -lZorUtilities -lSYSKERN -o ${Work}/debuggee)
  set(ENV{LD_LIBRARY_PATH} ${Root}/${Lib})
  step("print in gdb with the packaged printers and debug information"
       COMMAND ${GDB} -batch -nx -iex "set debug-file-directory ${Root}/usr/lib/debug"
               -iex "set auto-load safe-path ${Root}"
               -iex "source ${Root}/usr/share/gdb/auto-load/${Lib}/libZorUtilities.so.${VERSION}-gdb.py"
               -x ${TEST_DIR}/gdb/print.gdb -ex "python print('undescribed', zor_printers.undescribed_classes())"
               ${Work}/debuggee
       OUTPUT Printed)
  check_gdb_output("${Printed}")
  if(NOT Printed MATCHES "undescribed \\[\\]")
    message(FATAL_ERROR "gdb did not read the -dbgsym package's debug information:\n${Printed}")
  endif()
else()
  message(STATUS "no gdb, no -dbgsym package or a sanitizer build: no gdb check of the packages")
endif()

# lintian: nothing but the tags listed, with their reasons, in one file.
if(LINTIAN)
  file(GLOB Debs ${Build}/packages/*.*deb)
  execute_process(COMMAND ${LINTIAN} --fail-on none --tag-display-limit 0 --display-info --show-overrides ${Debs}
                  OUTPUT_VARIABLE Findings ERROR_VARIABLE Errors RESULT_VARIABLE Result)
  message(STATUS "lintian (exit ${Result}):\n${Findings}${Errors}")
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "lintian failed")
  endif()
  # "<package> <tag>", or "<package> <tag> <compiler>" for the builds whose
  # compiler's name holds <compiler>.
  file(STRINGS ${TEST_DIR}/debian/lintian-allowed.txt Entries REGEX "^[^#]")
  get_filename_component(Compiler "${CXX_COMPILER}" NAME)
  set(Allowed "")
  foreach(Entry IN LISTS Entries)
    string(REGEX REPLACE ":.*" "" Entry "${Entry}")
    if(Entry MATCHES "^([^ ]+ [^ ]+) ([^ ]+)$")
      set(Entry "${CMAKE_MATCH_1}")
      if(NOT Compiler MATCHES "${CMAKE_MATCH_2}")
        continue()
      endif()
    endif()
    list(APPEND Allowed "${Entry}")
  endforeach()
  string(REPLACE "\n" ";" Lines "${Findings}")
  set(Unexpected "")
  foreach(Line IN LISTS Lines)
    if(Line MATCHES "^[EWI]: ([^ :]+): ([^ ]+)")
      set(Tag "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
      # A sanitizer's runtime takes the place of the fortified C functions
      # (clang's does): the hardening tags judge the distribution's build.
      if(CXX_FLAGS MATCHES "-fsanitize" AND Tag MATCHES " hardening-")
        continue()
      endif()
      if(NOT Tag IN_LIST Allowed)
        list(APPEND Unexpected "${Line}")
      endif()
    endif()
  endforeach()
  if(Unexpected)
    list(JOIN Unexpected "\n  " Unexpected)
    message(FATAL_ERROR "lintian tags not in tests/embedding/debian/lintian-allowed.txt:\n  ${Unexpected}")
  endif()
else()
  message(STATUS "lintian not installed: no lintian check")
endif()

# Reproducible: the same tree built again, later, gives the same packages. The
# date they carry is SOURCE_DATE_EPOCH's when the environment has one.
file(GLOB First RELATIVE ${Build}/packages ${Build}/packages/*.*deb)
file(REMOVE_RECURSE ${Work}/first-packages)
file(RENAME ${Build}/packages ${Work}/first-packages)
file(REMOVE_RECURSE ${Build})
package(" again")
file(GLOB Second RELATIVE ${Build}/packages ${Build}/packages/*.*deb)
if(NOT First STREQUAL Second)
  message(FATAL_ERROR "the second build made\n  ${Second}\nthe first\n  ${First}")
endif()
# A sanitizer build is not: AddressSanitizer names each link-time optimisation
# partition's temporary file in the library's data. Its packages without
# machine code are still compared.
set(Compared ${First})
if(CXX_FLAGS MATCHES "-fsanitize")
  list(FILTER Compared EXCLUDE REGEX "^libzorutilities(-syskern)?${SOVERSION}(-dbgsym)?_")
  message(STATUS "a sanitizer build: the libraries' packages are not compared")
endif()
foreach(Deb IN LISTS Compared)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${Work}/first-packages/${Deb}
                          ${Build}/packages/${Deb} RESULT_VARIABLE Differ)
  if(Differ)
    message(FATAL_ERROR "${Deb} differs between two builds of one tree")
  endif()
endforeach()
message(STATUS "two builds gave the same packages: ${Compared}")
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
step("configure with SOURCE_DATE_EPOCH"
     COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${Work}/epoch-build ${Common} ${LibraryOnly}
             -DCMAKE_INSTALL_PREFIX=/usr)
unset(ENV{SOURCE_DATE_EPOCH})
file(READ ${Work}/epoch-build/packaging/changelog Changelog)
if(NOT Changelog MATCHES ">  Tue, 14 Nov 2023 22:13:20 \\+0000\n$")
  message(FATAL_ERROR "the change log does not carry SOURCE_DATE_EPOCH's date:\n${Changelog}")
endif()
