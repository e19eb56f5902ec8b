#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing.
set -euo pipefail

packages=(
    cmake make g++ git
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    googletest
    wine64 xvfb x11-utils fonts-wine
    zlib1g-dev libdeflate-dev libisal-dev libarchive-tools
    unzip zip p7zip-full bzip2 xz-utils
    clang libclang-rt-14-dev
    imagemagick poppler-utils python3 python3-yaml python3-jsonschema file
    osslsigncode openssl
    qemu-system-x86 debootstrap e2fsprogs
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
