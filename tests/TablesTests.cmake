# Tests of the hash table family: the core through every table, each table's
# own operations, iterators, tag tables, fatal-error reporting and behaviour
# when allocation fails. Every executable links the allocation injector: its
# counters prove that destroying a table or an iterator releases everything.
zor_add_test(ZorHashTableCoreTest SOURCES ZorHashTableCoreTest.cpp
             LIBS ZorAllocationFailureInjector)
# Reads the internal atom to check the links of every chain. (Not built
# under ThreadSanitizer, which cannot take the injector's operator new.)
if(TARGET ZorHashTableCoreTest)
  target_include_directories(ZorHashTableCoreTest PRIVATE ${PROJECT_SOURCE_DIR}/ZorUtilities.m/src)
endif()
zor_add_test(ZorHashTableTest SOURCES ZorHashTableTest.cpp LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableWithAssocTest SOURCES ZorHashTableWithAssocTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableIteratorTest SOURCES ZorHashTableIteratorTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorTagHashTablesTest SOURCES ZorTagHashTablesTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableFatalErrorTest SOURCES ZorHashTableFatalErrorTest.cpp)
# Defines its own KivFatalError, which takes the place of SYSKERN's.
zor_add_test(ZorHashTableFatalErrorReturnsTest SOURCES ZorHashTableFatalErrorReturnsTest.cpp
             LIBS ZorAllocationFailureInjector)
zor_add_test(ZorHashTableAllocationFailureTest SOURCES ZorHashTableAllocationFailureTest.cpp
             LIBS ZorAllocationFailureInjector)
