#!/bin/sh
# The documentation check (tools/check-docs) as a test. Without python3 it is skipped with
# status 77 and says why; in CI (CI set) a missing python3 is a failure, never a skip.
if ! command -v python3 >/dev/null 2>&1; then
    echo "docs check skipped: python3 is not installed (tools/setup docs installs it)"
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi
exec python3 "$(dirname "$0")/../../tools/check-docs" "$1"
