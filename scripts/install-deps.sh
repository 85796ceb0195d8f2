#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (compiler, CMake,
# GoogleTest, Google Benchmark, the command-line tool's libraries, and
# pybind11 with the Python headers for the Python module).
# Does nothing when everything is already there.
set -euo pipefail

packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev nlohmann-json3-dev libcsv-dev)
# ktran's calendar reader, the zones it converts from,
# and pkg-config, which finds them (and which the package test uses).
packages+=(libical-dev tzdata pkg-config)
# The Python module: pybind11 and the Python headers.
packages+=(pybind11-dev python3-dev)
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
