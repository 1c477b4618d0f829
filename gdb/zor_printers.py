# ===- zor_printers.py - GDB pretty-printers for ZorUtilities ------------=== #
#
# Shows the library's containers as a client thinks of them: a table as its
# elements (or element and associated pointer pairs, or tags) in insertion
# order, an iterator as its cursor, a bit set as its set bits in ranges.
#
# Load by hand with either of
#   (gdb) source <prefix>/share/ZorUtilities/gdb/zor_printers.py
#   (gdb) python import sys; sys.path.insert(0, "<prefix>/share/ZorUtilities/gdb")
#   (gdb) python import zor_printers; zor_printers.register_printers()
# The installed auto-load file of libZorUtilities does the second for the
# library's objfile.
#
# GDB may know the layout of the records only in part: the atom classes are
# internal to the library, and a client's debug information usually only
# declares the polymorphic classes, whose definitions the compiler emits with
# their vtables in the library. So every field is read through the debug
# information when GDB has it (from any objfile), and otherwise at its place
# in the fixed field order of the record (the *_LAYOUT tables below); the
# class of an object comes from its vtable symbol when GDB cannot tell its
# dynamic type. The printers therefore also work against a stripped library.
#
# Every walk is bounded: by the element count the table claims, by GDB's
# "print elements" limit, and by a hard cap, and it stops on a loop or a
# broken back link, so a corrupted table never hangs the debugger; the
# summary line then says "<corrupted: ...>".
#
# ===---------------------------------------------------------------------=== #

import re

import gdb
import gdb.printing

# The most atoms, or bit ranges, that any single print visits.
HARD_CAP = 100000

# The fields of each record in declaration order, for when no debug
# information describes it: (name, kind), kind one of "ptr", "int", "byte"
# and "bytes8". Polymorphic records start with the vtable pointer.
ATOM_LAYOUT = (
    ("__vptr", "ptr"),
    ("Elem", "ptr"),
    ("PrevInBucket", "ptr"),
    ("NextInBucket", "ptr"),
    ("PrevInOrder", "ptr"),
    ("NextInOrder", "ptr"),
    ("Assoc", "ptr"),  # ZorHashTableAtomWithAssoc only
)
TABLE_LAYOUT = (
    ("__vptr", "ptr"),
    ("HashTableSize", "int"),
    ("NbElems", "int"),
    ("Buckets", "ptr"),
    ("FirstAtom", "ptr"),
    ("LastAtom", "ptr"),
)
ITERATOR_LAYOUT = (
    ("__vptr", "ptr"),
    ("RefCount", "int"),
    ("Position", "int"),
    ("Table", "ptr"),
    ("CurrentAtom", "ptr"),
)
BITSET_LAYOUT = (
    ("InlineBytes", "bytes8"),
    ("Bytes", "ptr"),
    ("NbBytes", "int"),
    ("UsesInline", "byte"),
)

# The classes of each family by name; a class derived from one of them
# belongs to its family too.
_TABLE_NAMES = re.compile(
    r"^(ZorHashTable(Base|WithAssoc)?|ZorVertexTagVertexHashTable|ZorFaceTagFaceHashTable)$"
)
_ITERATOR_NAMES = re.compile(r"^ZorHashTable(Base|WithAssoc)?Iterator(Impl)?$")
_BITSET_NAMES = re.compile(r"^ZorBitSet$")
# The typed wrappers: class templates over a table held as their Storage.
_WRAPPER_NAMES = re.compile(r"^Zor(PointerSet|PointerMap|TagMap)<")
_TAG_TABLES = ("ZorVertexTagVertexHashTable", "ZorFaceTagFaceHashTable")
_ASSOC_TABLES = ("ZorHashTableWithAssoc",) + _TAG_TABLES
_ASSOC_ITERATORS = ("ZorHashTableWithAssocIterator", "ZorHashTableWithAssocIteratorImpl")


def _print_limit():
    """GDB's "print elements" limit, capped."""
    try:
        limit = gdb.parameter("print elements")
    except RuntimeError:
        limit = None
    if not limit or limit > HARD_CAP:
        return HARD_CAP
    return limit


def _plural(count, noun):
    return "%d %s%s" % (count, noun, "" if count == 1 else "s")


class _Memory(object):
    """Reads of the inferior's memory by address."""

    def __init__(self):
        self.void_ptr = gdb.lookup_type("void").pointer()
        self.ptr_size = self.void_ptr.sizeof
        self._pointers = {
            "ptr": self.void_ptr.pointer(),
            "int": gdb.lookup_type("int").pointer(),
            "byte": gdb.lookup_type("unsigned char").pointer(),
        }

    def read(self, address, kind):
        if kind == "bytes8":
            return gdb.selected_inferior().read_memory(address, 8).tobytes()
        return int(gdb.Value(address).cast(self._pointers[kind]).dereference())

    def as_pointer(self, address):
        return gdb.Value(address).cast(self.void_ptr)

    def offsets(self, layout):
        """Byte offsets of a layout's fields under natural alignment."""
        sizes = {"ptr": self.ptr_size, "int": 4, "byte": 1, "bytes8": 8}
        alignments = {"ptr": self.ptr_size, "int": 4, "byte": 1, "bytes8": 1}
        offsets = {}
        offset = 0
        for name, kind in layout:
            offset = -(-offset // alignments[kind]) * alignments[kind]
            offsets[name] = (kind, offset)
            offset += sizes[kind]
        return offsets


def _debug_info_offsets(class_name):
    """Byte offsets of the fields of a class and its bases as the debug
    information in reach describes them, or None without a definition."""
    try:
        type_ = gdb.lookup_type(class_name).strip_typedefs()
    except gdb.error:
        return None
    if type_.sizeof == 0:
        return None
    offsets = {}
    pending = [(type_, 0)]
    while pending:
        current, base = pending.pop()
        for field in current.fields():
            if field.is_base_class:
                pending.append((field.type.strip_typedefs(), base + field.bitpos // 8))
            elif not field.name.startswith("_vptr"):
                offsets[field.name] = base + field.bitpos // 8
    return offsets


_CHECKED_CLASSES = (
    ("ZorHashTableAtomBase", ATOM_LAYOUT[:-1]),
    ("ZorHashTableAtomWithAssoc", ATOM_LAYOUT),
    ("ZorHashTableBase", TABLE_LAYOUT),
    ("ZorHashTableBaseIterator", ITERATOR_LAYOUT),
    ("ZorBitSet", BITSET_LAYOUT),
)


def check_layouts():
    """Compares the fallback layouts with the debug information in reach: one
    text per class whose described fields differ; empty when all agree."""
    memory = _Memory()
    problems = []
    for class_name, layout in _CHECKED_CLASSES:
        described = _debug_info_offsets(class_name)
        if described is None:
            continue
        expected = dict(
            (name, offset)
            for name, (_, offset) in memory.offsets(layout).items()
            if name != "__vptr"
        )
        if described != expected:
            problems.append("%s: debug information %r, layout %r" % (class_name, described, expected))
    return problems


def undescribed_classes():
    """The records that no debug information in reach describes, which the
    printers read through the fallback layouts."""
    return [name for name, _ in _CHECKED_CLASSES if _debug_info_offsets(name) is None]


class _Record(object):
    """The fields of one object: typed through the value when its type is
    complete, else read at the layout's offsets from its address."""

    def __init__(self, val, layout, memory):
        self.val = val
        self.memory = memory
        self.offsets = memory.offsets(layout)

    def _raw_address(self, name):
        address = self.val.address
        if address is None:
            raise gdb.error("the object is not in memory")
        return int(address) + self.offsets[name][1]

    def __getitem__(self, name):
        kind = self.offsets[name][0]
        try:
            field = self.val[name]
            if kind == "bytes8":
                return bytes(int(field[i]) for i in range(8))
            return int(field)
        except gdb.MemoryError:
            raise
        except gdb.error:
            pass  # an incomplete type
        return self.memory.read(self._raw_address(name), kind)

    def address_of(self, name):
        """The address of a field, or None when the object is not in memory."""
        try:
            address = self.val[name].address
            if address is not None:
                return int(address)
        except gdb.MemoryError:
            raise
        except gdb.error:
            pass
        try:
            return self._raw_address(name)
        except gdb.error:
            return None


def _class_names(type_):
    """The names of a class type and of all its base classes, most derived
    first; just the name for a class that GDB knows only by declaration."""
    names = []
    pending = [type_]
    while pending:
        current = pending.pop(0).strip_typedefs().unqualified()
        if current.code != gdb.TYPE_CODE_STRUCT:
            continue
        if current.name and current.name not in names:
            names.append(current.name)
        try:
            fields = current.fields()
        except TypeError:
            continue
        pending.extend(f.type for f in fields if f.is_base_class)
    return names


def _class_names_at(address, memory):
    """The class names of the polymorphic object at address, from the symbol
    of its vtable pointer (exported classes have one even in a stripped
    library); empty when there is none."""
    try:
        vptr = memory.read(address, "ptr")
        text = gdb.execute("info symbol 0x%x" % vptr, to_string=True)
    except gdb.error:
        return []
    match = re.match(r"vtable for (.+?) \+ \d+ in section", text)
    if not match:
        return []
    name = match.group(1)
    try:
        names = _class_names(gdb.lookup_type(name))
    except gdb.error:
        names = []
    return names if name in names else [name] + names


def _object_class_names(val, memory):
    """The class names of a polymorphic object: its dynamic class and that
    class's bases first, then those of the static type."""
    static = _class_names(val.type)
    names = []
    try:
        names = _class_names(val.dynamic_type)
    except gdb.error:
        pass
    if not names or (static and names[0] == static[0]):
        # GDB found nothing more derived: ask the vtable.
        address = val.address
        if address is not None:
            names = _class_names_at(int(address), memory) or names
    return names + [name for name in static if name not in names]


class _Atoms(object):
    """Reads the fields of atoms given their addresses."""

    def __init__(self, memory):
        self.memory = memory
        fallback = dict((name, offset) for name, (_, offset) in memory.offsets(ATOM_LAYOUT).items())
        described = _debug_info_offsets("ZorHashTableAtomWithAssoc") or {}
        self.offsets = dict((name, described.get(name, fallback[name])) for name in fallback)

    def field(self, atom, name):
        return self.memory.read(atom + self.offsets[name], "ptr")

    def walk(self, first, limit, problems):
        """Yields up to limit atom addresses from first along NextInOrder.
        Stops early, appending to problems, on a loop or a broken back link."""
        seen = set()
        previous = 0
        atom = first
        count = 0
        while atom and count < limit:
            if atom in seen:
                problems.append("insertion order loops back after %s" % _plural(count, "atom"))
                return
            try:
                back = self.field(atom, "PrevInOrder")
                following = self.field(atom, "NextInOrder")
            except gdb.MemoryError:
                problems.append("unreadable atom at 0x%x" % atom)
                return
            if back != previous:
                problems.append("atom %d does not link back to atom %d" % (count + 1, count))
                return
            seen.add(atom)
            yield atom
            count += 1
            previous = atom
            atom = following


class _TablePrinter(object):
    """Any table: ZorHashTable, ZorHashTableWithAssoc, the tag tables, and
    clients' classes derived from them or from ZorHashTableBase."""

    def __init__(self, val):
        self.memory = _Memory()
        self.record = _Record(val, TABLE_LAYOUT, self.memory)
        names = _object_class_names(val, self.memory)
        self.type_name = names[0] if names else "ZorHashTableBase"
        self.with_assoc = any(name in _ASSOC_TABLES for name in names)
        self.tags = any(name in _TAG_TABLES for name in names)

    def _header(self):
        record = self.record
        return (
            record["HashTableSize"],
            record["NbElems"],
            record["Buckets"],
            record["FirstAtom"],
            record["LastAtom"],
        )

    def _check(self, atoms):
        """What is wrong with the header or with the insertion order as far as
        a print shows it; None when nothing is."""
        size, count, buckets, first, last = self._header()
        if count < 0:
            return "negative element count %d" % count
        if not buckets:
            if count or first or last:
                return "elements without a bucket array"
            return None
        if size <= 0:
            return "bucket array with %d buckets" % size
        if not count and (first or last):
            return "no elements, but FirstAtom or LastAtom set"
        problems = []
        limit = min(count, _print_limit())
        walked = 0
        previous = 0
        for atom in atoms.walk(first, limit, problems):
            walked += 1
            previous = atom
        if problems:
            return problems[0]
        if walked < limit:
            return "insertion order ends after %d of %s" % (walked, _plural(count, "element"))
        if walked == count:
            if count and atoms.field(previous, "NextInOrder"):
                return "insertion order runs past %s" % _plural(count, "element")
            if previous != last:
                return "LastAtom is not the end of insertion order"
        return None

    def to_string(self):
        try:
            size, count, _, _, _ = self._header()
            problem = self._check(_Atoms(self.memory))
        except gdb.error as error:
            return "%s <unreadable: %s>" % (self.type_name, error)
        text = "%s with %s, %s" % (
            self.type_name,
            _plural(count, "tag" if self.tags else "element"),
            _plural(size, "bucket"),
        )
        if problem:
            text += " <corrupted: %s>" % problem
        return text

    def children(self):
        try:
            _, count, buckets, first, _ = self._header()
        except gdb.error:
            return
        if not buckets or count <= 0:
            return
        atoms = _Atoms(self.memory)
        memory = self.memory
        position = 0
        for atom in atoms.walk(first, min(count, HARD_CAP), []):
            position += 1
            elem = atoms.field(atom, "Elem")
            if not self.with_assoc:
                yield "[%d]" % position, memory.as_pointer(elem)
                continue
            yield "key%d" % position, elem if self.tags else memory.as_pointer(elem)
            yield "value%d" % position, memory.as_pointer(atoms.field(atom, "Assoc"))

    def display_hint(self):
        return "map" if self.with_assoc else None


class _IteratorPrinter(object):
    """ZorHashTableIterator and ZorHashTableWithAssocIterator, shown through
    the fields of ZorHashTableBaseIterator."""

    def __init__(self, val):
        self.memory = _Memory()
        self.record = _Record(val, ITERATOR_LAYOUT, self.memory)
        names = _object_class_names(val, self.memory)
        table_names = []
        try:
            table = self.record["Table"]
            if table:
                table_names = _class_names_at(table, self.memory)
        except gdb.error:
            pass
        self.tags = any(name in _TAG_TABLES for name in table_names)
        self.with_assoc = any(name in _ASSOC_ITERATORS for name in names)
        plain = "ZorHashTableIterator" in names or "ZorHashTableIteratorImpl" in names
        if not self.with_assoc and not plain:
            # Only the base class is known (the concrete classes are internal,
            # so a stripped library has no symbol for them): each table makes
            # iterators of one kind.
            self.with_assoc = any(name in _ASSOC_TABLES for name in table_names)
            plain = "ZorHashTable" in table_names
        if self.with_assoc:
            self.type_name = "ZorHashTableWithAssocIterator"
        elif plain:
            self.type_name = "ZorHashTableIterator"
        else:
            self.type_name = "ZorHashTableBaseIterator"

    def to_string(self):
        try:
            refs = self.record["RefCount"]
            position = self.record["Position"]
            at_end = not self.record["CurrentAtom"]
        except gdb.error as error:
            return "%s <unreadable: %s>" % (self.type_name, error)
        text = "%s at %s%d, %s" % (
            self.type_name,
            "end, position " if at_end else "position ",
            position,
            _plural(refs, "reference"),
        )
        if refs < 1:
            text += " <released or corrupted>"
        return text

    def children(self):
        try:
            atom = self.record["CurrentAtom"]
            if not atom:
                return
            atoms = _Atoms(self.memory)
            elem = atoms.field(atom, "Elem")
            assoc = atoms.field(atom, "Assoc") if self.with_assoc else None
        except gdb.error:
            yield "element", "<unreadable>"
            return
        if self.tags:
            yield "tag", elem
        else:
            yield "element", self.memory.as_pointer(elem)
        if assoc is not None:
            yield "assoc", self.memory.as_pointer(assoc)


def _set_bit_ranges(read, nb_bytes, limit):
    """The runs of set bits as (first, last) pairs, at most limit + 1 of them,
    from storage of nb_bytes bytes that read(offset, size) returns in pieces.
    Bit b is bit b % 8 of byte b / 8, which is exactly the bit order of the
    storage read as one little-endian integer."""
    chunk_size = 1 << 16
    ranges = []
    run_start = None  # a run that reaches the end of the previous chunk
    for base in range(0, nb_bytes, chunk_size):
        data = read(base, min(chunk_size, nb_bytes - base))
        bits = int.from_bytes(data, "little")
        nb_bits = len(data) * 8
        bit_base = base * 8
        offset = 0
        while offset < nb_bits:
            if run_start is None:
                if not bits:
                    break
                zeros = (bits & -bits).bit_length() - 1
                bits >>= zeros
                offset += zeros
                run_start = bit_base + offset
            ones = ((~bits) & (bits + 1)).bit_length() - 1
            if offset + ones >= nb_bits:
                break  # the run goes on into the next chunk
            bits >>= ones
            offset += ones
            ranges.append((run_start, bit_base + offset - 1))
            run_start = None
            if len(ranges) > limit:
                return ranges
    if run_start is not None:
        ranges.append((run_start, nb_bytes * 8 - 1))
    return ranges


class _BitSetPrinter(object):
    """ZorBitSet: its size, where its storage lives, and its set bits."""

    # The largest heap block that any bit index needs.
    MAX_BYTES = 1 << 29

    def __init__(self, val):
        self.memory = _Memory()
        self.record = _Record(val, BITSET_LAYOUT, self.memory)

    def _storage(self):
        """(nb_bytes, inline, read) or a text saying what is wrong."""
        record = self.record
        nb_bytes = record["NbBytes"]
        inline = bool(record["UsesInline"])
        address = record["Bytes"]
        inline_address = record.address_of("InlineBytes")
        if inline:
            if nb_bytes != 8:
                return "inline storage of %d bytes" % nb_bytes
            if inline_address is not None and address != inline_address:
                return "inline, but Bytes points elsewhere"
            inline_bytes = record["InlineBytes"]
            return nb_bytes, True, lambda offset, size: inline_bytes[offset : offset + size]
        if nb_bytes < 8 or nb_bytes > self.MAX_BYTES or nb_bytes & (nb_bytes - 1):
            return "heap block of %d bytes" % nb_bytes
        if not address or address == inline_address:
            return "heap block at 0x%x" % address
        inferior = gdb.selected_inferior()
        return (
            nb_bytes,
            False,
            lambda offset, size: inferior.read_memory(address + offset, size).tobytes(),
        )

    def to_string(self):
        try:
            storage = self._storage()
            if isinstance(storage, str):
                return "ZorBitSet <corrupted: %s>" % storage
            nb_bytes, inline, read = storage
            limit = _print_limit()
            ranges = _set_bit_ranges(read, nb_bytes, limit)
        except gdb.error as error:
            return "ZorBitSet <unreadable: %s>" % error
        texts = [
            "%d" % first if first == last else "%d-%d" % (first, last)
            for first, last in ranges[:limit]
        ]
        if len(ranges) > limit:
            texts.append("...")
        return "ZorBitSet of %d bits (%s) = {%s}" % (
            nb_bytes * 8,
            "inline" if inline else "heap",
            ", ".join(texts),
        )


class _WrapperPrinter(object):
    """ZorPointerSet, ZorPointerMap and ZorTagMap: the table they hold,
    under the wrapper's own name. The wrapper is a template that the client
    instantiates, so its debug information is the client's and complete; the
    table inside it is the library's class, which the client's debug
    information only declares, and GDB does not offer such a member to the
    printers on its own."""

    def __init__(self, val, table):
        self.type_name = str(val.type.strip_typedefs().unqualified())
        self.table = table

    def to_string(self):
        text = self.table.to_string()
        inner = self.table.type_name
        return self.type_name + (text[len(inner) :] if text.startswith(inner) else ": " + text)

    def children(self):
        return self.table.children()

    def display_hint(self):
        return self.table.display_hint()


class _SubPrinter(gdb.printing.SubPrettyPrinter):
    """One family of printers, chosen by a regular expression over the names
    of a value's class and of its base classes."""

    def __init__(self, name, names, factory):
        super(_SubPrinter, self).__init__(name)
        self.names = names
        self.factory = factory


_REFERENCE_CODES = tuple(
    getattr(gdb, name) for name in ("TYPE_CODE_REF", "TYPE_CODE_RVALUE_REF") if hasattr(gdb, name)
)


class ZorUtilitiesPrinter(gdb.printing.PrettyPrinter):
    """The lookup function: a value of a class of the library, or of a class
    derived from one, gets the printer of that class's family."""

    def __init__(self):
        super(ZorUtilitiesPrinter, self).__init__(
            "ZorUtilities",
            [
                _SubPrinter("tables", _TABLE_NAMES, _TablePrinter),
                _SubPrinter("iterators", _ITERATOR_NAMES, _IteratorPrinter),
                _SubPrinter("ZorBitSet", _BITSET_NAMES, _BitSetPrinter),
                _SubPrinter("wrappers", _WRAPPER_NAMES, self._wrapper),
            ],
        )

    def __call__(self, val):
        type_ = val.type.strip_typedefs()
        if type_.code in _REFERENCE_CODES:
            # GDB prints the object behind a reference without asking the
            # printers when its type is only declared, as the library's
            # classes are in a client's debug information: look through it.
            try:
                return self(val.referenced_value())
            except gdb.error:
                return None
        if type_.code != gdb.TYPE_CODE_STRUCT:
            return None
        names = _class_names(type_)
        for subprinter in self.subprinters:
            if subprinter.enabled and any(subprinter.names.match(name) for name in names):
                return subprinter.factory(val)
        return None

    def _wrapper(self, val):
        # The same goes for a member: the wrapper hands its table over.
        try:
            table = self(val["Storage"])
        except gdb.error:
            return None
        return _WrapperPrinter(val, table) if isinstance(table, _TablePrinter) else None


def register_printers(objfile=None):
    """Registers the printers for objfile, or for every program when objfile
    is None. Registering again replaces the earlier registration."""
    gdb.printing.register_pretty_printer(objfile, ZorUtilitiesPrinter(), replace=True)


if __name__ == "__main__":
    # Sourced by hand with "source .../zor_printers.py".
    register_printers()
