#!/usr/bin/env bash
# The library's main job, from a fresh clone: a Release build installed to a
# local prefix, the example client built and run against the installed
# package, then the benchmark report beside the usual alternatives.
#
#   bash scripts/report.sh          # quick report (N = 1,000 and 100,000)
#   bash scripts/report.sh --full   # N up to 1,000,000, reliable figures
#   bash scripts/report.sh --help   # this text
#
# Steps: the bench preset's build and install to build/bench/install; the
# example client (examples/) configured against that install, built and run;
# then bench/report.sh: zor_bench, callgrind's instruction counts, the mesh
# workload, the markdown report and its plot.
#
# Knobs: --quick (the default) or --full; ZOR_JOBS, the build's parallelism
# (default: the CPUs this process may use); ZOR_BENCH_BUILD, another build
# tree that already has bench/zor_bench.
#
# Installs, as root and only what is missing, with apt-get: the Debian
# packages of scripts/packages/bench.txt (the benchmark peers, valgrind,
# gnuplot); ensure-packages.sh prints the disk space apt reports for them.
#
# Writes build/bench/bench-report/{report.md,results.json,tables.png}.
set -euo pipefail
for arg in "$@"; do
  case "$arg" in
    -h | --help)
      sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed -e '$d' -e 's/^# \{0,1\}//'
      exit 0
      ;;
    --full | --quick) ;;
    *) echo "usage: $0 [--quick | --full | --help]" >&2; exit 2 ;;
  esac
done

source "$(dirname "${BASH_SOURCE[0]}")/ci/common.sh"

bash scripts/ensure-packages.sh bench

prefix="$PWD/build/bench/install"
quiet cmake --preset bench
cmake --build --preset bench -j "$ZOR_JOBS"
quiet cmake --install build/bench --prefix "$prefix"
echo "installed to build/bench/install"

quiet cmake -S examples -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix"
cmake --build build/example
echo "--- example client, linked against the installed package ---"
build/example/zor_example

if [[ -f bench/report.sh ]]; then
  bash bench/report.sh "$@"
fi
