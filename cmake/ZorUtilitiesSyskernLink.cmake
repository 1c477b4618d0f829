# Install-time part of the package's install rules (ZorUtilitiesInstall.cmake):
# in the installed target files, the stand-in SYSKERN's real file name
# (ZOR_SYSKERN_FILE) becomes its link, libSYSKERN.so. ZOR_CMAKE_DIR, the
# package's directory, comes from the install(CODE) just before this script.
if(IS_ABSOLUTE "${ZOR_CMAKE_DIR}")
  set(Dir "$ENV{DESTDIR}${ZOR_CMAKE_DIR}")
else()
  set(Dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZOR_CMAKE_DIR}")
endif()
file(GLOB TargetFiles "${Dir}/ZorUtilitiesTargets-*.cmake")
foreach(File IN LISTS TargetFiles)
  file(READ "${File}" Text)
  string(REPLACE "/${ZOR_SYSKERN_FILE}\"" "/libSYSKERN.so\"" Text "${Text}")
  file(WRITE "${File}" "${Text}")
endforeach()
