#!/bin/sh
# folio-check's SARIF, validated by the SARIF Multitool: the log of a real
# document, with a file that cannot be read among the inputs, and the log of
# a check whose text of -o cannot be written (at a file, and on standard
# output) must draw no error and no warning.
#
#   check_sarif_validate.sh FOLIO_CHECK DOCUMENT [MULTITOOL]
#
# The Multitool is MULTITOOL, or $SARIF_MULTITOOL, or Sarif.Multitool on the
# PATH. Exits 77 (skipped) when it or python3 is missing.
set -eu
check=$1 document=$2
multitool=${3:-${SARIF_MULTITOOL:-$(command -v Sarif.Multitool || true)}}
[ -n "$multitool" ] && [ -x "$multitool" ] || { echo "no SARIF Multitool: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "no python3: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cp "$document" "$tmp/document.txt"
status=0
# Named relative, then absolute, which a relative reference cannot be.
(cd "$tmp" && "$check" --format=sarif document.txt "$tmp/document.txt" missing.txt \
    >folio.sarif 2>/dev/null) || status=$?
[ "$status" = 2 ] || { echo "folio-check exited with $status"; exit 1; }
status=0
(cd "$tmp" && "$check" --format=sarif -o /dev/full document.txt >full.sarif 2>/dev/null) ||
    status=$?
[ "$status" = 2 ] || { echo "folio-check -o /dev/full exited with $status"; exit 1; }
# With the text on standard output, the log is on standard error, before the
# message.
status=0
(cd "$tmp" && "$check" --format=sarif -o - document.txt >/dev/full 2>stdout.sarif) || status=$?
[ "$status" = 2 ] || { echo "folio-check -o - exited with $status"; exit 1; }
sed -i '$d' "$tmp/stdout.sarif"
for sarif in folio full stdout; do
    # The .NET runtime of the Multitool needs no ICU for this.
    DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 "$multitool" validate "$tmp/$sarif.sarif" \
        --output "$tmp/$sarif.verdict" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
done
# The verdict is SARIF too: each result is a rule the log breaks, at its
# level (a warning where none is given); notes are advice.
python3 - "$tmp" <<'PY'
import json, os, sys
failed = False
for sarif in ["folio", "full", "stdout"]:
    verdict = json.load(open(os.path.join(sys.argv[1], sarif + ".verdict"), encoding="utf-8-sig"))
    log = json.load(open(os.path.join(sys.argv[1], sarif + ".sarif")))
    assert log["runs"][0]["results"], "the document has findings"
    assert log["runs"][0]["invocations"][0]["toolExecutionNotifications"], "the failure is noted"
    run = verdict["runs"][0]
    broken = [r for r in run["results"] if r.get("level", "warning") in ("error", "warning")]
    for r in broken:
        print(sarif, r["ruleId"], r.get("level", "warning"), json.dumps(r["message"]))
    failures = [n for n in
                (run.get("invocations") or [{}])[0].get("toolExecutionNotifications", [])
                if n.get("level") == "error"]
    for n in failures:
        print(sarif, "Multitool:", json.dumps(n["message"]))
    failed = failed or bool(broken or failures)
sys.exit(1 if failed else 0)
PY
echo "ok: no error and no warning"
