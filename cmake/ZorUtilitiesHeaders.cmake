# The build tree's include directory, ZORUTILITIES_GENERATED_INCLUDE_DIR:
#   ZorUtilities/ZorUtilitiesVersion.h   generated from the project's version
#   ZorUtilities/<header>.h              one forwarding header per interfaces/*.h
# With it (and the flat directories) on the include path, a client of the
# build tree writes either "ZorHashTable.h" or <ZorUtilities/ZorHashTable.h>,
# as with an installed package. Forwarding headers rather than copies: an
# edit of interfaces/ is seen at once, and there is one file per header.

set(Dir ${ZORUTILITIES_GENERATED_INCLUDE_DIR}/ZorUtilities)

foreach(Part MAJOR MINOR PATCH)
  # A part that project(VERSION) leaves out (1.2) counts as 0.
  set(ZORUTILITIES_VERSION_${Part} "${PROJECT_VERSION_${Part}}")
  if("${ZORUTILITIES_VERSION_${Part}}" STREQUAL "")
    set(ZORUTILITIES_VERSION_${Part} 0)
  endif()
  if(ZORUTILITIES_VERSION_${Part} GREATER 999 AND NOT Part STREQUAL MAJOR)
    message(FATAL_ERROR "ZorUtilitiesVersion.h: ${Part} version above 999")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZorUtilitiesVersion.h.in ${Dir}/ZorUtilitiesVersion.h @ONLY)
set(ZORUTILITIES_VERSION_HEADER ${Dir}/ZorUtilitiesVersion.h)

# Every exported header, the ones added later included.
file(GLOB ZORUTILITIES_INSTALLED_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/interfaces/*.h)
file(GLOB Stale ${Dir}/*.h)
foreach(Header IN LISTS ZORUTILITIES_INSTALLED_HEADERS)
  get_filename_component(Name ${Header} NAME)
  file(CONFIGURE OUTPUT ${Dir}/${Name} @ONLY
       CONTENT "// Generated: forwards to the source tree's interfaces/@Name@.\n#include \"@Header@\"\n")
  list(REMOVE_ITEM Stale ${Dir}/${Name})
endforeach()
# A header removed from interfaces/ leaves no forwarding header behind.
list(REMOVE_ITEM Stale ${ZORUTILITIES_VERSION_HEADER})
if(Stale)
  file(REMOVE ${Stale})
endif()
list(APPEND ZORUTILITIES_INSTALLED_HEADERS ${ZORUTILITIES_VERSION_HEADER})
unset(Dir)
unset(Stale)
