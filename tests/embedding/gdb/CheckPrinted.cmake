# What gdb/print.gdb must print of gdb/Debuggee.cpp: the table behind a
# reference parameter and the typed set behind another, element by element.
function(check_gdb_output Printed)
  foreach(Pattern "= ZorHashTable with 3 elements, 31 buckets = {\\[1\\] = 0x[0-9a-f]+, \\[2\\] = 0x[0-9a-f]+, \\[3\\] = 0x"
                  "= ZorPointerSet<int, ZorHashTable> with 2 elements, 31 buckets = {\\[1\\] = 0x[0-9a-f]+, \\[2\\] = 0x")
    if(NOT Printed MATCHES "${Pattern}")
      message(FATAL_ERROR "gdb did not print through the printers ('${Pattern}'):\n${Printed}")
    endif()
  endforeach()
endfunction()
