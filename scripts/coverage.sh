#!/usr/bin/env bash
# Builds the coverage preset, runs the tests and prints line and branch
# coverage of the module (src/) and the host stand-ins (host/) with gcovr.
#
#   scripts/coverage.sh            summary and one line per file
#   scripts/coverage.sh --html DIR also writes an HTML report into DIR
#
# gcovr is Debian's package "gcovr"; it is installed when it is missing and
# we may (root, or sudo), otherwise the script says how to get it.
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

build=build/coverage
# The presets' counters are updated atomically: the tests run threads, and
# racing updates would leave counts gcov cannot read.
cmake --preset coverage >/dev/null
# Counters from an earlier run would add up with this one.
find "$build" -name '*.gcda' -delete
cmake --build --preset coverage -j "${KTRAN_JOBS:-6}"
ctest --preset coverage

# Every branch gcc counts, the exception edges of calls included, so that
# the figure compares with earlier ones.
gcovr_args=(--root . --object-directory "$build" --filter 'src/' --filter 'host/')
echo
gcovr "${gcovr_args[@]}" --print-summary --txt - --branches
if [ -n "$html_dir" ]; then
  mkdir -p "$html_dir"
  gcovr "${gcovr_args[@]}" --html-details "$html_dir/index.html" >/dev/null
  echo "HTML report: $html_dir/index.html"
fi
