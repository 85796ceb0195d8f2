#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (compiler, CMake,
# GoogleTest, Google Benchmark, the command-line tool's libraries,
# pybind11 with the Python headers for the Python module, and Dask for
# ktrandb.dask).
# Does nothing when everything is already there.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libcsv-dev)
# ktran's calendar reader, the zones it converts from,
# and pkg-config, which finds them (and which the package test uses).
packages+=(libical-dev tzdata pkg-config)
# The Python module: pybind11 and the Python headers, for Debian's
# interpreter (/usr/bin/python3, which the build takes where it exists);
# ktrandb.dask and its tests: Dask, its distributed scheduler, pandas, and
# psutil (which the scale-out benchmark samples memory with).
packages+=(pybind11-dev python3-dev)
packages+=(python3-dask python3-distributed python3-pandas python3-psutil)
# ktran --fold: Unicode normalisation and case folding.
packages+=(libutf8proc-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
