# Tests of ZorDebugUtilities. The internal formatter of the time stamp is not
# exported, so the test compiles its source itself to feed it chosen readings.
find_package(Threads REQUIRED)
zor_add_test(ZorDebugUtilitiesTest
  SOURCES ZorDebugUtilitiesTest.cpp ${PROJECT_SOURCE_DIR}/ZorUtilities.m/src/ZorTimeStampFormat.cpp
  LIBS Threads::Threads)
target_include_directories(ZorDebugUtilitiesTest PRIVATE ${PROJECT_SOURCE_DIR}/ZorUtilities.m/src)
target_compile_definitions(ZorDebugUtilitiesTest PRIVATE ${ZORUTILITIES_TIME_DEFINITIONS})
