# Nothing loads the printers here: gdb must find the installed auto-load hook
# for the installed libZorUtilities, which in turn finds the installed module.
set pagination off
set width unlimited
set confirm off
break StopHere
run
up-silently
echo @@begin\n
python import os, zor_printers
python print(os.path.relpath(zor_printers.__file__, os.environ["ZOR_PRINTER_PREFIX"]))
python print([os.path.basename(o.filename) for o in gdb.objfiles() if any(p.name == "ZorUtilities" for p in o.pretty_printers)])
print Set
print Vertices
print *TagIt
print InlineBits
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
