# Size, alignment and field offsets of the exported classes (and the internal
# atoms) under the data model of the build: LP64, LLP64 (Windows x64) or
# ILP32 (32-bit x86).
zor_add_test(ZorDataModelTest SOURCES ZorDataModelTest.cpp)
target_include_directories(ZorDataModelTest PRIVATE ${PROJECT_SOURCE_DIR}/ZorUtilities.m/src)
