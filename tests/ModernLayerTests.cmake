#===- ModernLayerTests.cmake - The header-only layer ----------------------===#
#
# The layer's behaviour and its allocations, and the diagnostics that the tag
# tables' headers give for a tag passed where a position is meant. Included
# by tests/CMakeLists.txt.
#
#===----------------------------------------------------------------------===#
zor_add_test(ZorModernLayerTest SOURCES ZorModernLayerTest.cpp LIBS ZorAllocationFailureInjector)
zor_add_test(ZorMixedIndexTableTest SOURCES ZorMixedIndexTableTest.cpp
             LIBS ZorAllocationFailureInjector)
