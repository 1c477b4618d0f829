# Tests of the hash table family: the core through every table, each table's
# own operations, iterators, tag tables, fatal-error reporting and behaviour
# when allocation fails. Every executable links the allocation injector: its
# counters prove that destroying a table or an iterator releases everything.
zor_add_test(ZorHashTableCoreTest SOURCES ZorHashTableCoreTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableTest SOURCES ZorHashTableTest.cpp LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableWithAssocTest SOURCES ZorHashTableWithAssocTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableIteratorTest SOURCES ZorHashTableIteratorTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorTagHashTablesTest SOURCES ZorTagHashTablesTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableFatalErrorTest SOURCES ZorHashTableFatalErrorTest.cpp)
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  target_compile_definitions(ZorHashTableFatalErrorTest PRIVATE ZOR_DEATH_TEST_STYLE="fast")
endif()
# Defines its own KivFatalError, which takes the place of SYSKERN's. Not on
# Windows: ZorUtilities.dll is bound to SYSKERN.dll's when it is linked, and
# nothing in the executable can take its place.
if(NOT WIN32)
  zor_add_test(ZorHashTableFatalErrorReturnsTest SOURCES ZorHashTableFatalErrorReturnsTest.cpp
               LIBS ZorAllocationFailureInjector)
endif()
# Not on Windows, where the injector cannot serve the DLL's allocations
# (AllocationFailureInjector::ServesTheLibrary).
if(NOT WIN32)
  zor_add_test(ZorHashTableAllocationFailureTest SOURCES ZorHashTableAllocationFailureTest.cpp
               LIBS ZorAllocationFailureInjector)
endif()
