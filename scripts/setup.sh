#!/usr/bin/env bash
# Makes sure the tools and libraries Helixbench needs to build and test are
# there, and installs only the missing ones (as Debian packages). Everything is
# looked for directly (commands on PATH, headers and libraries the compiler
# finds), so a machine without dpkg that has them all passes untouched.
set -euo pipefail

cxx="${CXX:-c++}"

has_command() { command -v "$1" >/dev/null 2>&1; }

# True when the compiler finds header $1 and, if $2 is given, links library $2.
# The header is only preprocessed, so the look stays quick.
has_library() {
    has_command "$cxx" || return 1
    printf '#include <%s>\n' "$1" | "$cxx" -std=c++20 -x c++ -E - >/dev/null 2>&1 || return 1
    [ -z "${2:-}" ] || printf 'int main() { return 0; }\n' | "$cxx" -x c++ - -o /dev/null -l"$2" >/dev/null 2>&1
}

# One line per need: how to look for it, then the Debian package that brings it.
requirements=(
    "has_command $cxx|g++"
    "has_command cmake|cmake"
    "has_command make|make"
    "has_command pkg-config|pkg-config"
    "has_command tmux|tmux"
    "has_library ncurses.h ncursesw|libncurses-dev"
    "has_library gtest/gtest.h gtest|libgtest-dev"
    "has_library CLI/CLI.hpp|libcli11-dev"
    "has_library isa-l/igzip_lib.h isal|libisal-dev"
)

missing=()
for requirement in "${requirements[@]}"; do
    check="${requirement%|*}"
    package="${requirement##*|}"
    # shellcheck disable=SC2086 # the check is a command and its words
    if ! $check; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if ! has_command apt-get; then
    echo "error: these are missing and this system has no apt-get to install them: ${missing[*]}" >&2
    echo "       install the equivalent packages with the system's own package manager" >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif has_command sudo; then
    sudo=(sudo)
else
    echo "error: these Debian packages are missing and this user cannot install them: ${missing[*]}" >&2
    echo "       install them as root: apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -q || ! "${sudo[@]}" apt-get install -y -q "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    exit 1
fi
