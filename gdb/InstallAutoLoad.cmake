# Install-time part of the printers' install rules (see CMakeLists.txt here):
# writes the auto-load hook with the relative paths from its own directory,
# and from the library directory, to the printer module, and installs it.
# ZOR_AUTOLOAD_* come from the install(CODE) just before this script.

# A relative prefix (cmake --install <dir> --prefix p) names a directory under
# the working directory, as it does for CMake's own install rules.
set(Prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH Prefix NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" Prefix "${Prefix}")

function(zor_absolute_install_dir Dir Out)
  if(IS_ABSOLUTE "${Dir}")
    set(Path "${Dir}")
  else()
    set(Path "${Prefix}/${Dir}")
  endif()
  cmake_path(NORMAL_PATH Path)
  string(REGEX REPLACE "(.)/$" "\\1" Path "${Path}")
  set(${Out} "${Path}" PARENT_SCOPE)
endfunction()

zor_absolute_install_dir("${ZOR_AUTOLOAD_LIBDIR}" LibDir)
zor_absolute_install_dir("${ZOR_AUTOLOAD_GDBDIR}" GdbDir)
zor_absolute_install_dir("${ZOR_AUTOLOAD_DATADIR}" DataDir)
set(AutoLoadDir "${DataDir}/gdb/auto-load${LibDir}")

file(RELATIVE_PATH ZOR_GDB_FROM_AUTOLOAD "${AutoLoadDir}" "${GdbDir}")
file(RELATIVE_PATH ZOR_GDB_FROM_LIBDIR "${LibDir}" "${GdbDir}")
# The relative paths depend on the prefix: one work file per prefix, so that
# installs to several prefixes may run at once.
string(MD5 PrefixKey "${Prefix}")
set(Hook "${ZOR_AUTOLOAD_WORKDIR}/autoload-${PrefixKey}/${ZOR_AUTOLOAD_LIBRARY}-gdb.py")
configure_file("${ZOR_AUTOLOAD_TEMPLATE}" "${Hook}" @ONLY)
file(INSTALL "${Hook}" DESTINATION "${AutoLoadDir}")

# A second hook beside the library, except under /usr. GDB tries
# <library>-gdb.py in the library's own directory before its auto-load tree,
# so this copy keeps working when the installed tree is moved: GDB needs only
# the tree in its auto-load safe-path. Not under /usr: GDB's default safe-path
# covers its auto-load tree there but not the library directory, and a copy
# that GDB declines hides the hook in the auto-load tree.
if(NOT Prefix STREQUAL "/usr")
  set(ZOR_GDB_FROM_AUTOLOAD "${ZOR_GDB_FROM_LIBDIR}")
  set(Beside "${ZOR_AUTOLOAD_WORKDIR}/beside-${PrefixKey}/${ZOR_AUTOLOAD_LIBRARY}-gdb.py")
  configure_file("${ZOR_AUTOLOAD_TEMPLATE}" "${Beside}" @ONLY)
  file(INSTALL "${Beside}" DESTINATION "${LibDir}")
endif()
