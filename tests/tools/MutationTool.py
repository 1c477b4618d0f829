#!/usr/bin/env python3
# ===- MutationTool.py - What scripts/mutate.py decides without a build ----===#
#
# The parts of the mutation tool that decide what a campaign reports, run on
# the fixture's mutants (MutationFixture.inc) and on synthetic outcomes:
#
#  * every example of --help is a command line the parser accepts;
#  * each scope's globs name files that exist, the typed layer's headers are
#    in the typed scope, and a file outside both is counted apart;
#  * the test labels the workers run select the typed layer's tests (with
#    --build-dir, from that build's ctest);
#  * a resumed run keeps stillborn and unchanged outcomes, re-checks each
#    kill with the test that killed it, and runs the rest in full;
#  * a failing ctest's output gives the killing test's name back, and the
#    expression that selects it again selects that test alone; a failed
#    build names the test source that refused the mutant;
#  * the summary's table counts each scope's outcomes apart.
#
# Exit status 0 when all holds.
#
# ===----------------------------------------------------------------------===#
import argparse
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import mutate  # noqa: E402

FIXTURE = "tests/tools/MutationFixture.inc"


def fixture_mutants():
    _, mutants = mutate.mutants_of(os.path.join(ROOT, FIXTURE), FIXTURE)
    return mutants


class Help(unittest.TestCase):

    def test_every_example_parses(self):
        parser = mutate.build_parser()
        examples = [line.split("#")[0].split()[1:] for line in parser.epilog.splitlines()
                    if line.strip().startswith("scripts/mutate.py")]
        self.assertTrue(any("--cxx-flags" in " ".join(e) for e in examples), "a flags example is shown")
        for words in examples:
            with self.subTest(" ".join(words)):
                try:
                    parser.parse_args(words)
                except SystemExit:
                    self.fail("the parser refuses an example of --help")

    def test_options_of_one_value_are_shown_as_they_parse(self):
        text = mutate.build_parser().format_help()
        shown = re.findall(r"^\s+(--[\w-]+)=(\S+)", text, re.M)
        self.assertIn(("--cxx-flags", "FLAGS"), shown)
        for option, _ in shown:
            with self.subTest(option):
                value = "core" if option == "--scope" else "RelWithDebInfo" if option == "--build-type" \
                    else "1" if option in ("--jobs", "--build-jobs", "--timeout", "--build-timeout", "--limit") \
                    else "-fsanitize=address"
                mutate.build_parser().parse_args([f"{option}={value}"])


class Scopes(unittest.TestCase):

    def test_every_glob_names_files(self):
        for name, globs in mutate.SCOPES:
            for pattern in globs:
                with self.subTest(f"{name}: {pattern}"):
                    self.assertTrue(mutate.select_files([pattern], None), "a glob that matches nothing")

    def test_files_fall_in_their_scope(self):
        cases = {
            "ZorUtilities.m/src/ZorHashTableBase.cpp": "core",
            "ZorUtilities.m/src/ZorHashTableCore.h": "core",
            "interfaces/ZorBitSet.h": "core",
            "interfaces/ZorPointerSet.h": "typed",
            "interfaces/ZorPointerMap.h": "typed",
            "interfaces/ZorTagMap.h": "typed",
            "interfaces/ZorRange.h": "typed",
            "interfaces/ZorIteratorHandle.h": "typed",
            "interfaces/ZorBucketCount.h": "typed",
            "interfaces/ZorMixedIndex.h": "typed",
            "interfaces/ZorMixedIndexTableWithAssoc.h": "typed",
            "interfaces/ZorVertexTagVertexHashTable.h": "typed",
            "interfaces/ZorFaceTagFaceHashTable.h": "typed",
            "interfaces/ZorHashTable.h": mutate.OTHER_SCOPE,
            FIXTURE: mutate.OTHER_SCOPE,
        }
        for path, scope in cases.items():
            with self.subTest(path):
                self.assertEqual(mutate.scope_of(path), scope)
        default = mutate.select_files(mutate.DEFAULT_FILES, None)
        self.assertTrue({p for p, s in cases.items() if s != mutate.OTHER_SCOPE} <= set(default),
                        "the default campaign covers both scopes")

    def test_the_labels_run_select_the_typed_layers_tests(self):
        if not os.environ.get("ZOR_MUTATION_BUILD_DIR"):
            self.skipTest("no build to ask")
        listing = subprocess.run(["ctest", "--test-dir", os.environ["ZOR_MUTATION_BUILD_DIR"], "-N", "-L",
                                  mutate.TEST_LABELS], stdout=subprocess.PIPE, text=True, check=True).stdout
        suites = ("ZorPointerSetTest.", "ZorPointerMapTest.", "ZorTagMapTest.", "ZorRangeTest.",
                  "ZorIteratorHandleTest.", "RemoveWhileWalkingTest.", "ZorMixedIndexTest.", "ZorBucketCountTest.",
                  "fuzz.FuzzTypedLayer.replay")
        names = re.findall(r"^\s*Test\s+#\d+: (.*)$", listing, re.M)
        if not any(n.startswith("fuzz.") for n in names):
            suites = [s for s in suites if not s.startswith("fuzz.")]  # a build without the fuzzers
        for suite in suites:
            with self.subTest(suite):
                self.assertTrue(any(n.startswith(suite) for n in names), "a typed layer's test the workers never run")


class Resume(unittest.TestCase):

    def test_kills_are_rechecked_and_the_rest_rerun(self):
        mutants = fixture_mutants()[:6]
        outcomes = [("killed", "ZorSuite.Case (Failed)"), ("killed", "timeout"), ("stillborn", "does not compile"),
                    ("unchanged", "binaries identical"), ("survived", ""), ("explained", "equivalent")]
        recorded = {m.key(): o for m, o in zip(mutants, outcomes)}
        kept, recheck, todo = mutate.plan(mutants, recorded)
        self.assertEqual(set(kept), {mutants[2].key(), mutants[3].key()})
        self.assertEqual(recheck, {mutants[0].key(): "ZorSuite.Case"})
        self.assertEqual([m.key() for m in todo], [mutants[i].key() for i in (0, 1, 4, 5)])
        kept, recheck, todo = mutate.plan(mutants, {})
        self.assertEqual((kept, recheck, len(todo)), ({}, {}, 6), "a fresh run runs every mutant")

    def test_a_kill_records_the_test_that_selects_it_again(self):
        # ctest's names, as listed: a typed test's goes on with its parameter.
        typed = "Tables.DuplicateIsStoredOnce<Tables/TableCoreTest/ZorHashTable.  # TypeParam = ZorTest::SetTable>"
        names = {"ZorHashTableTest.BucketIsThePointerValueModuloTheCount": [
            "ZorHashTableTest.BucketIsThePointerValueModuloTheCountToo"],
            typed: [typed.replace("ZorHashTable.", "ZorHashTableWithAssoc.")],
            "fuzz.FuzzTypedLayer.replay": ["fuzz.FuzzTypedLayerXreplay"],
            "Diagnostics.TagTable.Clean.g++": ["Diagnostics.TagTable.Clean.g"]}
        for name, others in names.items():
            with self.subTest(name):
                out = f"The following tests FAILED:\n\t 42 - {name} (Failed)\n\t 43 - Other.Test (Failed)\n"
                outcome, detail = mutate.kill_outcome(8, out)
                self.assertEqual(outcome, "killed")
                expression = mutate.test_regex(mutate.killing_test(detail))
                self.assertRegex(name, expression)
                for other in others + ["x" + name, "Other.Test"]:
                    self.assertNotRegex(other, expression)
        self.assertEqual(mutate.kill_outcome(None, ""), ("killed", "timeout"))
        # A test that refuses to compile the mutant names its source; such
        # a kill is re-checked by building again, not by a test's name.
        build = ("[7/46] Building CXX object tests/CMakeFiles/A.dir/A.cpp.o\n"
                 "FAILED: tests/CMakeFiles/ZorTagHashTablesTest.dir/ZorTagHashTablesTest.cpp.o \n"
                 "/usr/bin/g++ -c tests/ZorTagHashTablesTest.cpp\nninja: build stopped: subcommand failed.\n")
        self.assertEqual(mutate.failed_source(build), "ZorTagHashTablesTest.cpp")
        self.assertIsNone(mutate.failed_source("ninja: no work to do.\n"))
        self.assertIsNone(mutate.killing_test("a test does not compile: ZorTagHashTablesTest.cpp"))
        self.assertIsNone(mutate.killing_test("timeout"))
        self.assertIsNone(mutate.killing_test("ctest status 8"))


class Summary(unittest.TestCase):

    def test_each_scope_is_counted_apart(self):
        class Fake:
            def __init__(self, file, n):
                self.file, self.n = file, n

            def key(self):
                return f"{self.file}:{self.n}"

        mutants = [Fake("ZorUtilities.m/src/ZorHashTable.cpp", n) for n in range(4)] + \
                  [Fake("interfaces/ZorPointerMap.h", n) for n in range(3)]
        outcomes = dict(zip([m.key() for m in mutants],
                            [("killed", ""), ("killed", ""), ("survived", ""), ("unchanged", ""),
                             ("killed", ""), ("explained", ""), ("stillborn", "")]))
        rows = {line.split("|")[1].strip(): [x.strip() for x in line.split("|")[2:-1]]
                for line in mutate.scope_table(mutants, outcomes)[2:]}
        # generated, killed, survived, explained, stillborn, unchanged, the two shares
        self.assertEqual(rows["core"], ["4", "2", "1", "0", "0", "1", "66.7%", "66.7%"])
        self.assertEqual(rows["typed"], ["3", "1", "0", "1", "1", "0", "50.0%", "100.0%"])
        self.assertEqual(rows["all"], ["7", "3", "1", "1", "1", "1", "60.0%", "80.0%"])
        self.assertNotIn(mutate.OTHER_SCOPE, rows, "an empty scope has no row")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", help="a configured build whose ctest lists the labels' tests")
    args, rest = parser.parse_known_args()
    if args.build_dir:
        os.environ["ZOR_MUTATION_BUILD_DIR"] = args.build_dir
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)
