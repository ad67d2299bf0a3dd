#!/usr/bin/env bash
# Makes sure the tools and libraries Helixbench needs to build and test are
# there, and installs only the missing ones (as Debian packages, as root or
# through sudo, without their recommended packages), saying each list before
# it installs it. Everything is looked for directly (commands on PATH, headers
# and libraries the compiler finds), so a machine without dpkg that has them all
# passes untouched.
#
#   scripts/setup.sh [--workflow] [--clang]
#
# --workflow also Snakemake (workflow/check); --clang also clang (the clang
# build of CI).
set -euo pipefail

with_workflow=false
with_clang=false
for option in "$@"; do
    case "$option" in
        --workflow) with_workflow=true ;;
        --clang) with_clang=true ;;
        *) echo "usage: scripts/setup.sh [--workflow] [--clang]" >&2; exit 2 ;;
    esac
done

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
    "has_command pigz|pigz"
    "has_library ncurses.h ncursesw|libncurses-dev"
    "has_library gtest/gtest.h gtest|libgtest-dev"
    "has_library CLI/CLI.hpp|libcli11-dev"
    "has_library isa-l/igzip_lib.h isal|libisal-dev"
)

# --workflow: also Snakemake, which runs workflow/Snakefile (and workflow/check in CI).
if $with_workflow; then
    requirements+=("has_command snakemake|snakemake")
fi
if $with_clang; then
    requirements+=("has_command clang++|clang")
fi

# True when a Python 3 (the one on PATH or Debian's own) imports module $1.
has_python_module() {
    local python
    for python in python3 /usr/bin/python3; do
        "$python" -c "import $1" >/dev/null 2>&1 && return 0
    done
    return 1
}

# Wanted, not needed: the tests that use them are skipped without them (and fail
# under CI=true), so a machine that cannot install them still builds and tests.
# Biopython and EMBOSS read our standard layouts back, man and groff set the
# manual pages, EMBOSS's test records are real GenBank entries the plasmid
# analyses are checked on, Google Benchmark builds bench/'s micro benchmarks,
# Chromium renders the SVG pictures in a headless browser, bgzip (tabix) writes
# the BGZF files the threaded BGZF reader is checked on.
wanted=(
    "has_python_module Bio|python3-biopython"
    "has_command seqret|emboss"
    "test -d /usr/share/EMBOSS/test/genbank|emboss-test"
    "has_command man|man-db"
    "has_command groff|groff-base"
    "has_library benchmark/benchmark.h benchmark|libbenchmark-dev"
    "has_command chromium|chromium"
    "has_command bgzip|tabix"
)

# The packages of the lines of "$@" whose check fails.
packages_missing() {
    local requirement check
    for requirement in "$@"; do
        check="${requirement%|*}"
        # shellcheck disable=SC2086 # the check is a command and its words
        if ! $check; then
            printf '%s\n' "${requirement##*|}"
        fi
    done
}

mapfile -t missing < <(packages_missing "${requirements[@]}")
mapfile -t missing_wanted < <(packages_missing "${wanted[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_wanted[@]} -eq 0 ] && exit 0

can_install=true
if ! has_command apt-get; then
    can_install=false
    reason="this system has no apt-get to install them"
    hint="install the equivalent packages with the system's own package manager"
elif [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif has_command sudo; then
    sudo=(sudo)
else
    can_install=false
    reason="this user cannot install them"
    hint="install them as root: apt-get install ${missing[*]} ${missing_wanted[*]}"
fi
export DEBIAN_FRONTEND=noninteractive
# Only what each package needs; another apt run (an unattended upgrade) is waited for.
apt_install=(apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600)

if [ ${#missing[@]} -gt 0 ]; then
    if ! $can_install; then
        echo "error: these are missing and $reason: ${missing[*]}" >&2
        echo "       $hint" >&2
        exit 1
    fi
    echo "Installing the missing packages that the build needs: ${missing[*]}"
    if ! "${sudo[@]}" apt-get update -q || ! "${sudo[@]}" "${apt_install[@]}" "${missing[@]}"; then
        echo "error: could not install: ${missing[*]}" >&2
        exit 1
    fi
fi

# What is only wanted is installed where the system can; else a note.
if [ ${#missing_wanted[@]} -gt 0 ]; then
    $can_install && echo "Installing the missing packages that tests use: ${missing_wanted[*]}"
    if $can_install && { [ ${#missing[@]} -gt 0 ] || "${sudo[@]}" apt-get update -q; } &&
        "${sudo[@]}" "${apt_install[@]}" "${missing_wanted[@]}"; then
        exit 0
    fi
    echo "note: not installed, so the tests that use them are skipped: ${missing_wanted[*]}" >&2
fi
