#!/usr/bin/env bash
# Builds the coverage preset, runs the tests and prints line and branch
# coverage with gcovr.
#
#   scripts/coverage.sh            the summaries below, one line per file of
#                                  the module
#   scripts/coverage.sh --html DIR also writes HTML reports into DIR:
#                                  DIR/index.html, the module with every
#                                  edge, as before; without the exception
#                                  and unreachable edges
#                                  DIR/decisions/index.html for the module
#                                  and DIR/recordfiles/index.html for the
#                                  record-files library
#
# What it prints, in this order:
#   1. The module (src/ and the host stand-ins in host/), every branch gcc
#      counts, the exception edges of calls included: one line per file and
#      a summary. This is the figure earlier runs printed.
#   2. "module (src/, host/), without exception and unreachable edges": the
#      same files, summary only. Left out: the edges gcc adds for a call
#      that may throw (what gcovr's --exclude-throw-branches leaves out; see
#      below for why the script drops them itself), and the branches on
#      lines with no code of their own, such as a closing brace
#      (--exclude-unreachable-branches). What remains are the decisions the
#      code makes; the figure to read when looking for untested behaviour.
#      The edges into a cleanup when a call throws (destructors of locals)
#      are not marked by gcov and stay in: most of the library's untaken
#      branches that remain are those.
#   3. "record-files library (lib/recordfiles/), every edge": summary.
#   4. "record-files library (lib/recordfiles/), without exception and
#      unreachable edges": summary.
# Each summary has the lines, functions and branches covered. The line
# figures do not depend on the edges left out, only the branch ones do.
# Set KTRAN_COVERAGE_FILES=1 to print the per-file table for 2 to 4 too.
# The tracefiles stay in build/coverage/gcovr/ (every-edge.json,
# without-throw.json) for gcovr --add-tracefile.
#
# gcovr is Debian's package "gcovr" (5.2 on bookworm; 5.0 or later is
# needed, for the exception mark in its JSON tracefiles); it is installed
# when it is missing and we may (root, or sudo), otherwise the script says
# how to get it.
set -euo pipefail

cd "$(dirname "$0")/.."
html_dir=""
if [ "${1:-}" = "--html" ]; then
  html_dir="${2:?--html needs a directory}"
fi

if ! command -v gcovr >/dev/null 2>&1; then
  if [ "$(id -u)" = "0" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gcovr >/dev/null
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gcovr >/dev/null
  else
    echo "coverage.sh: gcovr is missing; install it with: sudo apt-get install gcovr" >&2
    exit 1
  fi
fi
gcovr_major=$(gcovr --version | sed -n '1s/^gcovr \([0-9]*\).*/\1/p')
if [ -z "$gcovr_major" ] || [ "$gcovr_major" -lt 5 ]; then
  echo "coverage.sh: $(gcovr --version | head -n1) is too old; gcovr 5.0 or later is needed" >&2
  exit 1
fi

build=build/coverage
# The presets' counters are updated atomically: the tests run threads, and
# racing updates would leave counts gcov cannot read.
cmake --preset coverage >/dev/null
# Counters from an earlier run would add up with this one.
find "$build" -name '*.gcda' -delete
cmake --build --preset coverage -j "${KTRAN_JOBS:-6}"
ctest --preset coverage

# Notes files (.gcno) of objects that no target builds any more (a source
# moved to another target, or was removed) stay in the build folder. Such a
# file has no counters (nothing ran it) and is older than a file its object
# was compiled from: make's own test of an object out of date, and the build
# has just brought every current object up to date. gcov would read it
# against today's sources, so it is removed. An object that ran is kept,
# also when one of its sources changed after the build.
python3 - "$build" <<'PY'
import os
import sys

build = sys.argv[1]
stale = 0
for folder, _, names in os.walk(build):
    for name in names:
        if not name.endswith(".gcno"):
            continue
        notes = os.path.join(folder, name)
        deps = notes[: -len(".gcno")] + ".o.d"
        if os.path.exists(notes[: -len(".gcno")] + ".gcda") or not os.path.exists(deps):
            continue
        with open(deps) as f:
            text = f.read().replace("\\\n", " ")
        when = os.path.getmtime(notes)
        sources = [t for t in text.split() if not t.endswith(":")]
        for source in sources:
            path = source if os.path.isabs(source) else os.path.join(build, source)
            if not os.path.exists(path) or os.path.getmtime(path) > when:
                os.remove(notes)
                stale += 1
                break
if stale:
    print(f"coverage.sh: left out {stale} notes files of objects no target builds any more", file=sys.stderr)
PY

# gcov reads the counters twice: once with every edge, once without the
# branches on lines that hold no code of their own. Left out of the search:
# CMake's compiler probes (counters with no source file), and the package
# tests' own builds of the module under tests/package/work, which are a
# consumer's build, not the tests'.
traces="$build/gcovr"
rm -rf "$traces"
mkdir -p "$traces"
read_args=(--root . --object-directory "$build"
           --exclude-directories '.*/CMakeFiles/[0-9.]+$' --exclude-directories '.*/tests/package/work$'
           -j "${KTRAN_JOBS:-6}"
           --filter 'src/' --filter 'host/' --filter 'lib/recordfiles/')
gcovr "${read_args[@]}" --json "$traces/every-edge.json"
gcovr "${read_args[@]}" --exclude-unreachable-branches --json "$traces/reachable.json"
# The exception edges are dropped here rather than by gcovr's
# --exclude-throw-branches, which leaves out only the edges gcov marks in the
# copy of the code it is reading, and gcov marks none in a block that never
# ran. The module is built more than once (the shared library, and the
# static copy the white-box suites link), so an edge dropped from the copy
# that ran would come back, untaken, from the copy that did not. gcovr merges
# the copies first and keeps an edge's exception mark if any copy has it.
python3 - "$traces/reachable.json" "$traces/without-throw.json" <<'PY'
import json
import sys

with open(sys.argv[1]) as f:
    data = json.load(f)
for entry in data["files"]:
    for line in entry["lines"]:
        line["branches"] = [b for b in line["branches"] if not b["throw"]]
with open(sys.argv[2], "w") as f:
    json.dump(data, f)
PY

module=(--filter 'src/' --filter 'host/')
library=(--filter 'lib/recordfiles/')
# gcovr writes its per-file table unless told where else to put it. Never
# /dev/null: gcovr replaces the file it writes, and run as root it would
# put a plain file in the device's place.
files=(--txt "$traces/per-file.txt")
if [ "${KTRAN_COVERAGE_FILES:-0}" = "1" ]; then
  files=(--txt - --branches)
fi

report() {  # title, tracefile, filters...
  local title=$1 trace=$2
  shift 2
  echo
  echo "== $title"
  gcovr --root . --add-tracefile "$trace" "$@" --print-summary "${files[@]}"
}

# Every branch gcc counts, the exception edges of calls included, so that
# the figure compares with earlier ones.
echo
gcovr --root . --add-tracefile "$traces/every-edge.json" "${module[@]}" --print-summary --txt - --branches
report "module (src/, host/), without exception and unreachable edges" \
  "$traces/without-throw.json" "${module[@]}"
report "record-files library (lib/recordfiles/), every edge" \
  "$traces/every-edge.json" "${library[@]}"
report "record-files library (lib/recordfiles/), without exception and unreachable edges" \
  "$traces/without-throw.json" "${library[@]}"

if [ -n "$html_dir" ]; then
  mkdir -p "$html_dir" "$html_dir/decisions" "$html_dir/recordfiles"
  gcovr --root . --add-tracefile "$traces/every-edge.json" "${module[@]}" \
    --html-details "$html_dir/index.html" >/dev/null
  gcovr --root . --add-tracefile "$traces/without-throw.json" "${module[@]}" \
    --html-details "$html_dir/decisions/index.html" >/dev/null
  gcovr --root . --add-tracefile "$traces/without-throw.json" "${library[@]}" \
    --html-details "$html_dir/recordfiles/index.html" >/dev/null
  echo
  echo "HTML report: $html_dir/index.html (module, every edge)"
  echo "             $html_dir/decisions/index.html (module), $html_dir/recordfiles/index.html (library)"
fi
