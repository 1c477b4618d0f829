# How the two libraries (ZorUtilities and the SYSKERN stand-in) are built and
# installed, embedded or not. Included by the top-level CMakeLists.txt before
# the libraries' directories.

# Shared, as the installed package and the Debian packages ship it. Embedded
# in a parent that builds static libraries (BUILD_SHARED_LIBS=OFF), static:
# the parent's program then holds the library and needs no file of it at run
# time. Not on Windows, where the headers import the library from its DLL.
set(ZORUTILITIES_LIBRARY_TYPE SHARED)
if(NOT ZORUTILITIES_TOP_LEVEL AND DEFINED BUILD_SHARED_LIBS AND NOT BUILD_SHARED_LIBS AND NOT WIN32)
  set(ZORUTILITIES_LIBRARY_TYPE STATIC)
endif()

# An embedding parent that installs its program, and leaves the library
# shared, needs the shared libraries beside it, and nothing else of the
# library: no headers, links or CMake package (those are ZORUTILITIES_INSTALL).
option(ZORUTILITIES_INSTALL_RUNTIME
  "Install only the shared libraries (component Runtime), for an embedding parent's program" OFF)

# zor_install_library(Target [PACKAGED_AS RuntimeComponent DevelopmentComponent]
#                     [HEADERS_DESTINATION Dir]):
# the install rules of one of the two libraries. All of it with
# ZORUTILITIES_INSTALL, into the export set, under the components given
# (Runtime and Development unless told), its header file set into Dir; the
# shared library alone (no namelink, component Runtime) with
# ZORUTILITIES_INSTALL_RUNTIME.
function(zor_install_library Target)
  cmake_parse_arguments(ARG "" "HEADERS_DESTINATION" "PACKAGED_AS" ${ARGN})
  set(RuntimeComponent Runtime)
  set(DevelopmentComponent Development)
  if(ARG_PACKAGED_AS)
    list(GET ARG_PACKAGED_AS 0 RuntimeComponent)
    list(GET ARG_PACKAGED_AS 1 DevelopmentComponent)
  endif()
  set(Headers "")
  if(ARG_HEADERS_DESTINATION)
    set(Headers FILE_SET HEADERS DESTINATION ${ARG_HEADERS_DESTINATION} COMPONENT ${DevelopmentComponent})
  endif()
  if(ZORUTILITIES_INSTALL)
    install(TARGETS ${Target} EXPORT ZorUtilitiesTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${RuntimeComponent}
              NAMELINK_COMPONENT ${DevelopmentComponent}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${RuntimeComponent}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${DevelopmentComponent}
      ${Headers})
  elseif(ZORUTILITIES_INSTALL_RUNTIME AND ZORUTILITIES_LIBRARY_TYPE STREQUAL "SHARED")
    install(TARGETS ${Target}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_SKIP
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  endif()
endfunction()

# The stand-in's file is libSYSKERN.so, the name a parent's own SYSKERN library
# has unless it is renamed: installed (or built into one output directory),
# one file would silently replace the other; with the same SONAME too
# (libSYSKERN.so.1), wherever each is built, one library would stand for both. Checked once the parent's whole
# tree is read, since the parent may add its library after the embedding.
function(zor_targets_below Dir Out)
  get_property(Targets DIRECTORY ${Dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(Subdirs DIRECTORY ${Dir} PROPERTY SUBDIRECTORIES)
  foreach(Subdir IN LISTS Subdirs)
    zor_targets_below(${Subdir} More)
    list(APPEND Targets ${More})
  endforeach()
  set(${Out} ${Targets} PARENT_SCOPE)
endfunction()

# The file name of a library target, and the directory it is built in.
function(zor_library_file Target FileOut DirOut)
  get_target_property(Type ${Target} TYPE)
  if(Type STREQUAL "STATIC_LIBRARY")
    set(Kind ARCHIVE)
    set(Platform STATIC)
  else()
    set(Kind LIBRARY)
    set(Platform SHARED)
  endif()
  foreach(Part IN ITEMS PREFIX SUFFIX)
    get_target_property(${Part} ${Target} ${Part})
    if(${Part} MATCHES "-NOTFOUND$")
      set(${Part} ${CMAKE_${Platform}_LIBRARY_${Part}})
    endif()
  endforeach()
  get_target_property(Name ${Target} ${Kind}_OUTPUT_NAME)
  if(NOT Name)
    get_target_property(Name ${Target} OUTPUT_NAME)
  endif()
  if(NOT Name)
    set(Name ${Target})
  endif()
  get_target_property(Dir ${Target} ${Kind}_OUTPUT_DIRECTORY)
  set(${FileOut} "${PREFIX}${Name}${SUFFIX}" PARENT_SCOPE)
  set(${DirOut} "${Dir}" PARENT_SCOPE)
endfunction()

# The SONAME of a shared library target on an ELF platform (its file name and
# SOVERSION, else VERSION), empty for other targets.
function(zor_library_soname Target Out)
  set(${Out} "" PARENT_SCOPE)
  get_target_property(Type ${Target} TYPE)
  get_target_property(NoSoname ${Target} NO_SONAME)
  if(NOT Type STREQUAL "SHARED_LIBRARY" OR NoSoname OR WIN32 OR APPLE)
    return()
  endif()
  zor_library_file(${Target} File Dir)
  get_target_property(Version ${Target} SOVERSION)
  if(NOT Version)
    get_target_property(Version ${Target} VERSION)
  endif()
  if(Version)
    string(APPEND File ".${Version}")
  endif()
  set(${Out} "${File}" PARENT_SCOPE)
endfunction()

function(zor_check_syskern_clash)
  if(NOT TARGET ZorUtilitiesSYSKERN)
    return()
  endif()
  get_target_property(StandInType ZorUtilitiesSYSKERN TYPE)
  if(StandInType STREQUAL "INTERFACE_LIBRARY")
    return() # an external SYSKERN: no stand-in is built
  endif()
  zor_library_file(ZorUtilitiesSYSKERN StandInFile StandInDir)
  zor_library_soname(ZorUtilitiesSYSKERN StandInSoname)
  zor_targets_below(${CMAKE_SOURCE_DIR} Targets)
  foreach(Target IN LISTS Targets)
    get_target_property(Type ${Target} TYPE)
    if(Target STREQUAL "ZorUtilitiesSYSKERN" OR NOT Type MATCHES "^(SHARED|STATIC|MODULE)_LIBRARY$")
      continue()
    endif()
    zor_library_file(${Target} File Dir)
    if(File STREQUAL StandInFile
       AND (ZORUTILITIES_INSTALL OR ZORUTILITIES_INSTALL_RUNTIME OR (Dir AND Dir STREQUAL StandInDir)))
      message(FATAL_ERROR
        "ZorUtilities: the library target ${Target} is built as ${File}, as is the bundled "
        "SYSKERN stand-in, and one file would replace the other. To link ${Target} instead of the "
        "stand-in, set ZORUTILITIES_USE_EXTERNAL_SYSKERN=ON and ZORUTILITIES_SYSKERN_TARGET=${Target}; "
        "else give ${Target} another OUTPUT_NAME.")
    endif()
    # Wherever each is built: a program that loads both asks the loader for
    # one SONAME twice and gets one of the two libraries.
    zor_library_soname(${Target} Soname)
    if(StandInSoname AND Soname STREQUAL StandInSoname)
      message(FATAL_ERROR
        "ZorUtilities: the library target ${Target} has the SONAME ${Soname}, as does the bundled "
        "SYSKERN stand-in, and a program that links both loads only one of them. To link "
        "${Target} instead of the stand-in, set ZORUTILITIES_USE_EXTERNAL_SYSKERN=ON and "
        "ZORUTILITIES_SYSKERN_TARGET=${Target}; else give ${Target} another OUTPUT_NAME or SOVERSION.")
    endif()
  endforeach()
endfunction()
if(NOT ZORUTILITIES_TOP_LEVEL)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zor_check_syskern_clash)
endif()
