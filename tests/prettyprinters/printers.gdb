# Prints one object of every kind from main's frame at the breakpoint in
# StopHere(). run_printer_test.sh loads the printers first and compares
# what lies between the @@begin and @@end lines with printers.expected.
set pagination off
set width unlimited
set height unlimited
set confirm off
break StopHere
run
up-silently
echo @@begin\n

echo # The fallback layouts match the library's debug information: no differences.\n
python print(zor_printers.check_layouts())

echo # Tables: no bucket array yet; insertion order after a removal; a client's\n
echo # subclass after growth; pairs; tags as integers; a table seen as its base.\n
print Empty
print Set
print Grown
print Assoc
print Vertices
print Faces
print *SetIt->Table

echo # Iterators: on an element, at the end with two references, with assoc,\n
echo # over a tag table, through a pointer to the base class.\n
print *SetIt
print *EndIt
print *AssocIt
print *TagIt
print *BaseIt

echo # Bit sets: empty, inline, heap, sized, and a block read in two pieces.\n
print NoBits
print InlineBits
print HeapBits
print Sized
print Large

echo # GDB's element limit bounds elements, pairs and ranges.\n
set print elements 4
print Long
print Assoc
print Striped
set print elements 200

echo # Corrupted tables: a count beyond the list, a list beyond the count, a loop.\n
set var ShortList.NbElems = 5
print ShortList
set var LongList.NbElems = 2
print LongList
set var *(void**)((char*)Cycle.LastAtom + 5 * sizeof(void*)) = Cycle.FirstAtom
set var Cycle.NbElems = 10
print Cycle

echo # Through references and a pointer, and inside the typed wrappers.\n
print SetRef
print VerticesRef
print AssocRef
print BitsRef
print *SetPointer
print TypedSet
print TypedMap
print TypedTags
print TypedSetRef

echo # Multi-line form.\n
set print pretty on
print Set
print Vertices
print *TagIt

echo @@end\n
kill
