# The printers against a stripped copy of the library (run_printer_test.sh
# stripped): GDB knows the polymorphic classes only by declaration, so every
# field comes from the fallback layouts and every class from its vtable
# symbol. The text must be the same as with debug information.
set pagination off
set width unlimited
set confirm off
break StopHere
run
up-silently
echo @@begin\n
echo # The atoms, tables and iterators are read through the fallback layouts\n
echo # (the bit set too with clang, which emits its definition with its constructor).\n
python print(set(["ZorHashTableAtomWithAssoc", "ZorHashTableBase", "ZorHashTableBaseIterator"]) <= set(zor_printers.undescribed_classes()))
print Empty
print Set
print Grown
print Assoc
print Vertices
print Faces
print *SetIt
print *EndIt
print *AssocIt
print *TagIt
print *BaseIt
print InlineBits
print HeapBits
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
echo @@end\n
kill
