# Run by CPack once it has built the Debian packages (CPACK_POST_BUILD_SCRIPTS).
# Puts right what CPack's DEB generator gets wrong for Debian:
#  * it gives every package with a shared library under /usr/lib maintainer
#    scripts that run ldconfig, which Debian leaves to dpkg's ldconfig trigger
#    (the library packages activate it): the scripts go, when they do nothing
#    else;
#  * a -dbgsym package lists its files in md5sums by absolute build path, and
#    lacks the documentation directory, which Debian makes a link to the
#    documentation of the package that it belongs to, and its debug files are
#    executable;
#  * it leaves the compiler's .comment section in the libraries, which
#    Debian's strip step removes;
#  * its archives carry the time of the build: every package is packed again
#    by dpkg-deb, which clamps each file's time to SOURCE_DATE_EPOCH (the
#    packages' date, ZorUtilitiesPackaging.cmake).
find_program(ZorDpkgDeb dpkg-deb REQUIRED)
find_program(ZorObjcopy objcopy REQUIRED)
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ZOR_SOURCE_DATE_EPOCH})
foreach(Deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT Deb MATCHES "/([^/_]+)_[^/]*\\.d?deb$")
    continue()
  endif()
  set(Package ${CMAKE_MATCH_1})
  set(Tree ${Deb}.tree)
  file(REMOVE_RECURSE ${Tree})
  execute_process(COMMAND ${ZorDpkgDeb} -R ${Deb} ${Tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(Script postinst postrm)
    if(EXISTS ${Tree}/DEBIAN/${Script})
      file(STRINGS ${Tree}/DEBIAN/${Script} Lines)
      list(FILTER Lines EXCLUDE REGEX
           "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi|)$")
      if(Lines)
        message(FATAL_ERROR "${Deb}: ${Script} does more than run ldconfig: ${Lines}")
      endif()
      file(REMOVE ${Tree}/DEBIAN/${Script})
    endif()
  endforeach()
  file(GLOB_RECURSE Libraries ${Tree}/usr/lib/*.so.*)
  foreach(Library IN LISTS Libraries)
    if(NOT IS_SYMLINK ${Library} AND NOT Library MATCHES "/usr/lib/debug/")
      execute_process(COMMAND ${ZorObjcopy} --remove-section=.comment ${Library} COMMAND_ERROR_IS_FATAL ANY)
      file(MD5 ${Library} Sum)
      file(RELATIVE_PATH File ${Tree} ${Library})
      file(STRINGS ${Tree}/DEBIAN/md5sums Sums)
      list(FILTER Sums EXCLUDE REGEX "  ${File}$")
      list(APPEND Sums "${Sum}  ${File}")
      list(SORT Sums)
      list(JOIN Sums "\n" Sums)
      file(WRITE ${Tree}/DEBIAN/md5sums "${Sums}\n")
    endif()
  endforeach()
  if(Package MATCHES "^(.*)-dbgsym$")
    file(MAKE_DIRECTORY ${Tree}/usr/share/doc)
    file(CREATE_LINK ${CMAKE_MATCH_1} ${Tree}/usr/share/doc/${Package} SYMBOLIC)
    # Debug information is data, not a program.
    file(GLOB_RECURSE DebugFiles ${Tree}/usr/lib/debug/*.debug)
    if(DebugFiles)
      file(CHMOD ${DebugFiles} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    file(GLOB_RECURSE Files LIST_DIRECTORIES false RELATIVE ${Tree} ${Tree}/usr/*)
    list(SORT Files)
    set(Sums "")
    foreach(File IN LISTS Files)
      if(NOT IS_SYMLINK ${Tree}/${File})
        file(MD5 ${Tree}/${File} Sum)
        string(APPEND Sums "${Sum}  ${File}\n")
      endif()
    endforeach()
    file(WRITE ${Tree}/DEBIAN/md5sums "${Sums}")
  endif()
  execute_process(COMMAND ${ZorDpkgDeb} --root-owner-group -Zxz -b ${Tree} ${Deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${Tree})
endforeach()
