# GDB pretty-printer tests: gdb in batch mode prints every kind of object from
# a small debuggee and the output is compared with an expected text.
#   PrettyPrinters          printers loaded by hand from the source tree
#   PrettyPrintersStripped  the same against a stripped copy of the library
#   PrettyPrintersAutoLoad  printers auto-loaded from an install of the build
# They skip (exit 77) when gdb or its Python is missing. They are disabled in
# sanitizer builds: LeakSanitizer refuses to run under a debugger (ptrace),
# and the printers do not depend on the instrumentation, so the other builds'
# runs cover them. They are disabled too where the host's gdb cannot run the
# debuggee: in a Windows build and in one whose tests run under an emulator.

set(ZOR_PRINTER_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/prettyprinters)
set(ZOR_PRINTER_RUNNER ${ZOR_PRINTER_TEST_DIR}/run_printer_test.sh)

set(ZorPrinterTestsOff "")
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(ZorPrinterTestsOff "sanitizer build")
elseif(WIN32)
  set(ZorPrinterTestsOff "Windows build")
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  set(ZorPrinterTestsOff "run under an emulator")
endif()
if(ZorPrinterTestsOff)
  message(STATUS "Pretty-printer tests disabled: ${ZorPrinterTestsOff}")
  foreach(Test PrettyPrinters PrettyPrintersStripped PrettyPrintersAutoLoad)
    add_test(NAME ${Test} COMMAND ${CMAKE_COMMAND} -E true)
    set_tests_properties(${Test} PROPERTIES DISABLED TRUE)
  endforeach()
  return()
endif()

# Unoptimised with debug information, whatever the build type, so that every
# local is in memory and described. Like any client, the debuggee's debug
# information only declares the polymorphic classes of the library: both
# compilers emit their definitions with the vtables, in the library.
add_executable(ZorPrettyPrinterDebuggee ${ZOR_PRINTER_TEST_DIR}/PrettyPrinterDebuggee.cpp)
target_compile_options(ZorPrettyPrinterDebuggee PRIVATE -O0 -g)
target_link_libraries(ZorPrettyPrinterDebuggee PRIVATE ZorUtilities::ZorUtilities
                      ZorUtilitiesWarnings)

add_test(NAME PrettyPrinters
  COMMAND bash ${ZOR_PRINTER_RUNNER} explicit $<TARGET_FILE:ZorPrettyPrinterDebuggee>
          ${ZOR_PRINTER_TEST_DIR}/printers.gdb ${ZOR_PRINTER_TEST_DIR}/printers.expected
          ${PROJECT_SOURCE_DIR}/gdb)
set_tests_properties(PrettyPrinters PROPERTIES SKIP_RETURN_CODE 77 LABELS prettyprinters)

# As a client sees a distribution's stripped library: no debug information
# for the tables and iterators, no local symbols.
add_test(NAME PrettyPrintersStripped
  COMMAND bash ${ZOR_PRINTER_RUNNER} stripped $<TARGET_FILE:ZorPrettyPrinterDebuggee>
          ${ZOR_PRINTER_TEST_DIR}/stripped.gdb ${ZOR_PRINTER_TEST_DIR}/stripped.expected
          ${PROJECT_SOURCE_DIR}/gdb $<TARGET_FILE:ZorUtilities> $<TARGET_SONAME_FILE_NAME:ZorUtilities>)
set_tests_properties(PrettyPrintersStripped PROPERTIES SKIP_RETURN_CODE 77 LABELS prettyprinters)

# The auto-load test installs the build into a directory of its own first; it
# needs a library directory under the prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(STATUS "Pretty-printer auto-load test left out: absolute CMAKE_INSTALL_LIBDIR")
  return()
endif()
set(ZOR_PRINTER_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/prettyprinters-install)
add_test(NAME PrettyPrintersInstall
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${ZOR_PRINTER_PREFIX})
set_tests_properties(PrettyPrintersInstall PROPERTIES
  FIXTURES_SETUP ZorPrinterInstall LABELS prettyprinters)
add_test(NAME PrettyPrintersAutoLoad
  COMMAND bash ${ZOR_PRINTER_RUNNER} autoload $<TARGET_FILE:ZorPrettyPrinterDebuggee>
          ${ZOR_PRINTER_TEST_DIR}/autoload.gdb ${ZOR_PRINTER_TEST_DIR}/autoload.expected
          ${ZOR_PRINTER_PREFIX} ${CMAKE_INSTALL_LIBDIR})
set_tests_properties(PrettyPrintersAutoLoad PROPERTIES
  SKIP_RETURN_CODE 77 FIXTURES_REQUIRED ZorPrinterInstall LABELS prettyprinters)
