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

# The headers of the exported classes and namespaces, one each: the checks
# of the export surface and the slot order derive their class names from it.
set(ZORUTILITIES_EXPORTED_HEADERS
  ZorUtilities.h
  ZorHashTableBase.h
  ZorHashTable.h
  ZorHashTableUtilities.h
  ZorHashTableWithAssoc.h
  ZorHashTableBaseIterator.h
  ZorHashTableIterator.h
  ZorHashTableWithAssocIterator.h
  ZorVertexTagVertexHashTable.h
  ZorFaceTagFaceHashTable.h
  ZorBitSet.h
  ZorDebugUtilities.h)
# Header-only: inline in the client, they add nothing to the library's exports.
set(ZORUTILITIES_HEADER_ONLY_HEADERS
  ZorMixedIndex.h
  ZorMixedIndexTable.h
  ZorMixedIndexTableWithAssoc.h
  ZorIteratorHandle.h
  ZorAtomLayout.h
  ZorRange.h
  ZorPointerSet.h
  ZorPointerMap.h
  ZorTagMap.h
  ZorBucketCount.h)
list(TRANSFORM ZORUTILITIES_EXPORTED_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/interfaces/)
list(TRANSFORM ZORUTILITIES_HEADER_ONLY_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/interfaces/)
set(ZORUTILITIES_PUBLIC_HEADERS ${ZORUTILITIES_EXPORTED_HEADERS} ${ZORUTILITIES_HEADER_ONLY_HEADERS})
# A header missing from these lists is neither installed nor forwarded; the
# test Interface.StrictClient fails on any interfaces/*.h not installed.

file(GLOB Stale ${Dir}/*.h)
foreach(Header IN LISTS ZORUTILITIES_PUBLIC_HEADERS)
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
set(ZORUTILITIES_INSTALLED_HEADERS ${ZORUTILITIES_PUBLIC_HEADERS} ${ZORUTILITIES_VERSION_HEADER})
unset(Dir)
unset(Stale)
