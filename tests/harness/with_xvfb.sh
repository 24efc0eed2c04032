#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own (the first free one), then stops the server.
#   with_xvfb.sh COMMAND [ARGS...]
set -uo pipefail
work=$(mktemp -d)
XVFB_PID=""
trap 'if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi; rm -rf "$work"' EXIT
. "$(dirname "$0")/../../scripts/xvfb.sh"
if ! start_xvfb 1920x1200x24 "$work"; then
    echo "Xvfb did not start" >&2
    exit 1
fi
"$@"
