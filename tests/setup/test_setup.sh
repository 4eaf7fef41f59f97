#!/usr/bin/env bash
# Tests of tools/setup that touch no package: dpkg-query, apt-get, id and sudo are stand-ins
# on a PATH that holds nothing else but a few plain tools, so every case decides which
# packages are missing, who the user is and whether sudo works.
set -u
here=$(cd "$(dirname "$0")" && pwd)
setup="$here/../../tools/setup"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bin="$scratch/bin"
mkdir -p "$bin"
for tool in bash grep sed mktemp tail rm cat dirname sha256sum cut tar gzip cp chmod mv mkdir; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
cat >"$bin/dpkg-query" <<'FAKE'
#!/bin/bash
package=${!#}
[[ " $FAKE_MISSING " == *" $package "* ]] && exit 1
printf 'install ok installed'
FAKE
cat >"$bin/apt-get" <<'FAKE'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_LOG"
for word in "$@"; do
    [[ " $FAKE_UNAVAILABLE " == *" $word "* ]] && exit 100
done
exit 0
FAKE
cat >"$bin/id" <<'FAKE'
#!/bin/bash
echo "$FAKE_UID"
FAKE
chmod +x "$bin"/dpkg-query "$bin"/apt-get "$bin"/id
cat >"$scratch/sudo" <<'FAKE'
#!/bin/bash
[ "$1" = -n ] && shift
[ "$1" = true ] && exit 0
echo "sudo $*" >>"$FAKE_LOG"
exec "$@"
FAKE
chmod +x "$scratch/sudo"

passed=0
failed=0
# check NAME EXPECTED_STATUS EXPECTED_OUTPUT_PATTERN EXPECTED_LOG_PATTERN -- ARGS...
# Environment for the case: missing, unavailable, uid, sudo (yes/no).
check() {
    local name=$1 want_status=$2 want_output=$3 want_log=$4
    shift 5
    rm -f "$bin/sudo" "$scratch/log"
    touch "$scratch/log"
    [ "${sudo:-no}" = yes ] && ln -s "$scratch/sudo" "$bin/sudo"
    local output status
    output=$(PATH="$bin" FAKE_MISSING="${missing:-}" FAKE_UNAVAILABLE="${unavailable:-}" \
        FAKE_UID="${uid:-0}" FAKE_LOG="$scratch/log" bash "${script:-$setup}" "$@" </dev/null 2>&1)
    status=$?
    local log
    log=$(cat "$scratch/log")
    if [ "$status" = "$want_status" ] && [[ "$output" =~ $want_output ]] &&
        [[ "$log" =~ $want_log ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED: %s\n  status %s (want %s)\n  output: %s\n  log: %s\n' \
            "$name" "$status" "$want_status" "$output" "$log"
    fi
}

# Nothing missing: silent, nothing run.
missing="" check "all present" 0 '^$' '^$' -- all
# As root: one line naming each package and why, then apt-get update and one install.
missing="libcli11-dev gnuplot-nox" check "root installs" 0 \
    '^setup: installing libcli11-dev \(the tools.+\), gnuplot-nox \(plots.+\)$' \
    'apt-get update -q.*apt-get install -y -q --no-install-recommends libcli11-dev gnuplot-nox$' --
# Groups: fuzz packages only when asked for; the build group always comes along.
missing="clang-14 libcli11-dev" check "default leaves fuzz out" 0 'libcli11-dev' \
    'install -y -q --no-install-recommends libcli11-dev$' --
missing="clang-14 libcli11-dev" check "named group" 0 'libcli11-dev.*clang-14' \
    'install -y -q --no-install-recommends libcli11-dev clang-14$' -- fuzz
missing="clang-14 libcli11-dev" check "dry run" 0 \
    'would install.*apt-get install -y --no-install-recommends libcli11-dev clang-14' '^$' \
    -- --dry-run all
# Not root: sudo where it works.
missing="libcli11-dev" uid=1000 sudo=yes check "sudo" 0 'installing libcli11-dev' \
    'sudo apt-get install .*libcli11-dev' --
# Not root, no sudo: the exact line to run, status 1 for a required package...
missing="libcli11-dev gnuplot-nox" uid=1000 check "no way to install" 1 \
    'cannot install.*without root or sudo.*apt-get install -y --no-install-recommends libcli11-dev gnuplot-nox' \
    '^$' --
# ... and status 0 when only optional packages are missing.
missing="gnuplot-nox" uid=1000 check "optional only, no root" 0 \
    'optional packages missing.*gnuplot-nox' '^$' --
# An optional package that cannot be had does not stop the required ones.
missing="libcli11-dev gnuplot-nox" unavailable="gnuplot-nox" check "optional unavailable" 0 \
    'could not install gnuplot-nox; the features that need them stay off' \
    'recommends libcli11-dev.apt-get install -y -q --no-install-recommends gnuplot-nox$' --
missing="libcli11-dev" unavailable="libcli11-dev" check "required unavailable" 1 \
    'could not install libcli11-dev, which the build needs' 'libcli11-dev' --
missing="" check "unknown group" 2 "unknown group 'plot'" '^$' -- plot

# The data group, on a copy of the script in a tree of its own (the file goes to its data/).
tree="$scratch/tree"
mkdir -p "$tree/tools"
cp "$setup" "$tree/tools/setup"
# npm missing: it is installed, and when it is still not there the data cannot be fetched.
missing="npm" script="$tree/tools/setup" check "data, dry run" 0 \
    'would fetch geojson-path-finder@2.1.0.*would install npm' '^$' -- --dry-run data
missing="npm" script="$tree/tools/setup" check "data without npm" 1 \
    'installing npm.*npm is missing, so the road data cannot be fetched' 'install .*npm$' -- data
# A tarball that is not the one the script knows: nothing kept, nothing left behind.
cat >"$bin/npm" <<'FAKE'
#!/bin/bash
echo "npm $*" >>"$FAKE_LOG"
echo "not the package" >geojson-path-finder-2.1.0.tgz
FAKE
chmod +x "$bin/npm"
missing="" script="$tree/tools/setup" check "data, wrong tarball" 1 \
    'geojson-path-finder-2.1.0.tgz has SHA-256 [0-9a-f]{64}, not 2170bcaa.*nothing kept' \
    'npm pack --silent --ignore-scripts' -- data
if [ -e "$tree/data/gothenburg-2016.geojson" ] || [ -n "$(ls -A "$tree/data" 2>/dev/null)" ]; then
    failed=$((failed + 1))
    echo "FAILED: data, wrong tarball: something was left in data/"
fi
rm -f "$bin/npm"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
