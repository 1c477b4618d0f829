# Tests of ZorBitSet. The allocation-failure tests get an executable of their
# own, since the injector replaces the global operator new for the process.
zor_add_test(ZorBitSetTest SOURCES ZorBitSetTest.cpp)
# Not on Windows, where the injector cannot serve the DLL's allocations
# (AllocationFailureInjector::ServesTheLibrary).
if(NOT WIN32)
  zor_add_test(ZorBitSetAllocationFailureTest
    SOURCES ZorBitSetAllocationFailureTest.cpp
    LIBS ZorAllocationFailureInjector)
endif()
