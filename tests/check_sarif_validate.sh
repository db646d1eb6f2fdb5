#!/bin/sh
# folio-check's SARIF, validated by the SARIF Multitool: the log of a real
# document and of one with notes and characters outside ASCII, with a file
# that cannot be read among the inputs, and the log of a check whose text of
# -o cannot be written (at a file, and on standard output) must draw no
# error and no warning, by the rules of SARIF itself and by those of GitHub
# code scanning, but the advice to name the tool's home page.
#
#   check_sarif_validate.sh FOLIO_CHECK DOCUMENT [MULTITOOL]
#
# The Multitool is MULTITOOL if it is there, or else $SARIF_MULTITOOL, or else
# Sarif.Multitool on the PATH. Exits 77 (skipped) when none of them is there,
# or python3 is missing.
set -eu
check=$1 document=$2
multitool=
for candidate in "${3:-}" "${SARIF_MULTITOOL:-}" "$(command -v Sarif.Multitool || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        multitool=$candidate
        break
    fi
done
[ -n "$multitool" ] || { echo "no SARIF Multitool: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "no python3: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cp "$document" "$tmp/document.txt"
# A document with a note, a character outside ASCII and one outside the
# Basic Multilingual Plane, whose columns the log counts in code points.
printf '   caf\303\251 \360\237\230\200 x\bx \001\n' >"$tmp/hints.txt"
status=0
# Named relative, then absolute, which a relative reference cannot be.
(cd "$tmp" && "$check" --format=sarif document.txt "$tmp/document.txt" hints.txt missing.txt \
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
# By SARIF's own rules, and by those of GitHub code scanning (the list of
# --rule-kind takes the words after it, so it comes last). The .NET runtime
# of the Multitool needs no ICU for this.
for sarif in folio full stdout; do
    for rules in Sarif Gh; do
        DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 "$multitool" validate "$tmp/$sarif.sarif" \
            --output "$tmp/$sarif.$rules.verdict" --rule-kind "$rules" >"$tmp/log" 2>&1 ||
            { cat "$tmp/log"; exit 1; }
    done
done
# The verdict is SARIF too: each result is a rule the log breaks, at its
# level (a warning where none is given); notes are advice.
python3 - "$tmp" <<'PY'
import json, os, sys
failed = False
# The log names no home page of the tool: there is none to name, and a
# made-up one would be worse than the advice to give one.
advice = [("SARIF2005", "Warning_ProvideToolnformationUri")]
for sarif in ["folio", "full", "stdout"]:
    log = json.load(open(os.path.join(sys.argv[1], sarif + ".sarif")))
    assert log["runs"][0]["results"], "the document has findings"
    assert log["runs"][0]["invocations"][0]["toolExecutionNotifications"], "the failure is noted"
    if sarif == "folio":
        assert "note" in [r["level"] for r in log["runs"][0]["results"]], "hints.txt has a note"
    for rules in ["Sarif", "Gh"]:
        verdict = json.load(open(os.path.join(sys.argv[1], sarif + "." + rules + ".verdict"),
                                 encoding="utf-8-sig"))
        run = verdict["runs"][0]
        broken = [r for r in run["results"] if r.get("level", "warning") in ("error", "warning")
                  and (r["ruleId"], r["message"].get("id")) not in advice]
        for r in broken:
            print(sarif, rules, r["ruleId"], r.get("level", "warning"), json.dumps(r["message"]))
        failures = [n for n in
                    (run.get("invocations") or [{}])[0].get("toolExecutionNotifications", [])
                    if n.get("level") == "error"]
        for n in failures:
            print(sarif, rules, "Multitool:", json.dumps(n["message"]))
        failed = failed or bool(broken or failures)
sys.exit(1 if failed else 0)
PY
echo "ok: no error and no warning, by SARIF's rules and by GitHub's"
