# ===- ExportChecks.py - What the export checks share ----------------------===#
#
# The marker, the classes that stay inside the library, and running the
# binutils, for CheckExports.py (ELF) and CheckDllExports.py (Windows DLL).
#
# ===----------------------------------------------------------------------===#
import subprocess
import sys

MARKER = "NORVALE_QBX2_INTERNAL_ZorUtilities"

# Classes that stay inside the library. Their names may appear as parameter
# types of exported members; no symbol of their own may be exported.
INTERNAL_CLASSES = (
    "ZorHashTableAtomBase", "ZorHashTableAtomWithAssoc",
    "ZorHashTableIteratorImpl", "ZorHashTableWithAssocIteratorImpl",
)


class Tools:
    """Runs the binutils for one check; a failure ends it with status 2."""

    def __init__(self, name):
        self.name = name

    def fail(self, text):
        print(f"{self.name}: {text}", file=sys.stderr)
        sys.exit(2)

    def run(self, command, stdin=None):
        try:
            result = subprocess.run(command, input=stdin, capture_output=True, text=True)
        except OSError as error:
            self.fail(f"cannot run {command[0]}: {error}")
        if result.returncode != 0:
            self.fail(f"{' '.join(command)} failed:\n{result.stderr}")
        return result.stdout

    def demangle(self, cxxfilt, names):
        """The demangled form of each name, by name."""
        if not names:
            return {}
        return dict(zip(names, self.run([cxxfilt], "\n".join(names) + "\n").splitlines()))
