#!/bin/sh
# folio-check's SARIF, validated by the SARIF Multitool: the log of a real
# document, with a file that cannot be read among the inputs, must draw no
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
# By SARIF's own rules, then by those of GitHub code scanning (the list of
# --rule-kind takes the words after it, so it comes last). The .NET runtime
# of the Multitool needs no ICU for this.
for rules in Sarif Gh; do
    rm -f "$tmp/verdict.sarif"
    DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 "$multitool" validate "$tmp/folio.sarif" \
        --output "$tmp/verdict.sarif" --rule-kind "$rules" >"$tmp/log" 2>&1 ||
        { cat "$tmp/log"; exit 1; }
    # The verdict is SARIF too: each result is a rule the log breaks, at its
    # level (a warning where none is given); notes are advice.
    python3 - "$tmp/verdict.sarif" "$tmp/folio.sarif" "$rules" <<'PY'
import json, sys
verdict = json.load(open(sys.argv[1], encoding="utf-8-sig"))
log = json.load(open(sys.argv[2]))
assert log["runs"][0]["results"], "the documents have findings"
assert log["runs"][0]["invocations"][0]["toolExecutionNotifications"], "missing.txt is noted"
assert "note" in [r["level"] for r in log["runs"][0]["results"]], "hints.txt has a note"
run = verdict["runs"][0]
# The log names no home page of the tool: there is none to name, and a
# made-up one would be worse than the advice to give one.
advice = [("SARIF2005", "Warning_ProvideToolnformationUri")]
broken = [r for r in run["results"] if r.get("level", "warning") in ("error", "warning")
          and (r["ruleId"], r["message"].get("id")) not in advice]
for r in broken:
    print(sys.argv[3], r["ruleId"], r.get("level", "warning"), json.dumps(r["message"]))
failures = [n for n in (run.get("invocations") or [{}])[0].get("toolExecutionNotifications", [])
            if n.get("level") == "error"]
for n in failures:
    print("Multitool:", json.dumps(n["message"]))
sys.exit(1 if broken or failures else 0)
PY
done
echo "ok: no error and no warning, by SARIF's rules and by GitHub's"
