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

#--- A tag where a position is meant ------------------------------------------
# Each case of diagnostics/TagTableTraps.cpp compiled with warnings as errors,
# by the build's compiler and by the other of g++ and clang++ when found:
# clean, a deprecation that names the mistake, or a refusal.
set(ZorTrapSource ${CMAKE_CURRENT_SOURCE_DIR}/diagnostics/TagTableTraps.cpp)
set(ZorTrapCompilers ${CMAKE_CXX_COMPILER})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(ZOR_TRAP_OTHER_CXX NAMES clang++ clang++-14)
else()
  find_program(ZOR_TRAP_OTHER_CXX NAMES g++ g++-12)
endif()
if(ZOR_TRAP_OTHER_CXX)
  list(APPEND ZorTrapCompilers ${ZOR_TRAP_OTHER_CXX})
endif()
set(ZorTrapCases
  "1:Clean:"
  "2:VertexGetAssocWarns:takes a position, not a tag"
  "3:FaceGetAssocWarns:takes a position, not a tag"
  "4:WideUnsignedWarns:takes a position, not a tag"
  "5:GetElemWarns:takes a position, not a tag"
  "6:GetElemAndAssocWarns:takes a position, not a tag"
  "7:GetIndexRefuses:error"
  "8:ModifyAssocRefuses:error")
foreach(Compiler IN LISTS ZorTrapCompilers)
  get_filename_component(CompilerName ${Compiler} NAME)
  foreach(Case IN LISTS ZorTrapCases)
    string(REPLACE ":" ";" Fields "${Case}")
    list(GET Fields 0 Number)
    list(GET Fields 1 Name)
    list(GET Fields 2 Expected)
    set(Test Diagnostics.TagTable.${Name}.${CompilerName})
    add_test(NAME ${Test}
             COMMAND ${Compiler} -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only
                     -DZOR_CASE=${Number} -I${PROJECT_SOURCE_DIR}/interfaces
                     -I${PROJECT_SOURCE_DIR}/SYSKERN.m/interfaces ${ZorTrapSource})
    set_tests_properties(${Test} PROPERTIES LABELS diagnostics)
    if(Expected)
      # Passes on the message alone; the compiler must also fail (-Werror).
      set_tests_properties(${Test} PROPERTIES PASS_REGULAR_EXPRESSION "${Expected}")
    endif()
  endforeach()
endforeach()

#--- The example's job, raw and with the layer ----------------------------------
zor_add_test(ZorExampleTest SOURCES ZorExampleTest.cpp)
target_include_directories(ZorExampleTest PRIVATE ${PROJECT_SOURCE_DIR}/examples)
