#!/usr/bin/env bash
# Fuzzes VAL for the given number of seconds (default 60); see scripts/fuzz.sh.
exec "$(dirname "$0")/fuzz.sh" "${1:-60}" val
