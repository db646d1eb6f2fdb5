#!/bin/sh
# A test of folio-check's output in Python, run by python3 if its json module is there.
#
#   check_json_test.sh FOLIO_CHECK SCRIPT
#
# Exits 77 (skipped) when no python3 with its json module is found.
for python in python3 /usr/bin/python3; do
    if "$python" -c 'import json' 2>/dev/null; then
        exec "$python" "$2" "$1"
    fi
done
echo "no python3: skipped"
exit 77
