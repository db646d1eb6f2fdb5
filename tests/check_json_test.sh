#!/bin/sh
# folio-check's JSON, read by Python's json module.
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
