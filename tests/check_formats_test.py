"""folio-check's SARIF and GitHub annotations of the same documents as its
JSON, finding for finding. The SARIF, read by Python's json module, is one
SARIF 2.1.0 log for the call: a rule for each kind, described and with its
help, a result for each finding, with the file as a percent-encoded URI
reference and the column in Unicode code points, and a notification for a
file that could not be read or a text that could not be written. The
annotations escape what GitHub asks, and name a note a notice."""
import json
import os
import re
import subprocess
import sys
import tempfile

binary = os.path.abspath(sys.argv[1])

doc = b"   Title\n   a\tb`c\n xy margin\n   " + b"x" * 73 + b"\n"
names = [b"plain.txt", b"sub dir/50%#1?.txt", b"caf\xc3\xa9:x.txt"]
uris = ["plain.txt", "sub%20dir/50%25%231%3F.txt", "caf%C3%A9%3Ax.txt"]
# Characters of two and four bytes (outside the Basic Multilingual Plane:
# two UTF-16 code units, one code point), bytes of no character, a backspace
# and its note, before other findings on the line.
hints = b"   \xf0\x9f\x98\x80 caf\xc3\xa9 \xff\xe2\x80 x\bx `x\x01\n"
stdin_doc = b"   `x\n"
# The kinds, in their table's order, as the usage text lists them for --ignore.
usage = " ".join(subprocess.run([binary, "--help"], stdout=subprocess.PIPE, check=True)
                 .stdout.decode().split())
kinds = re.search(r" of these kinds \(([^)]*)\) ", usage).group(1).split(", ")


def reject(constant):
    raise ValueError("not JSON: " + constant)


def codepoint_column(document, line, column):
    """The column of byte `column` of the line in code points, every byte
    of no character one."""
    text = document.split(b"\n")[line - 1][:column - 1]
    return len(text.decode("utf-8", "surrogateescape")) + 1


def run(args, cwd, stdin=b""):
    return subprocess.run([binary] + args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


with tempfile.TemporaryDirectory() as tmp:
    os.mkdir(os.path.join(tmp, "sub dir"))
    for name in names:
        with open(os.path.join(tmp.encode(), name), "wb") as out:
            out.write(doc)
    with open(os.path.join(tmp, "hints.txt"), "wb") as out:
        out.write(hints)
    absolute = os.path.join(tmp.encode(), b"plain.txt")
    names.append(absolute)
    # From the root, which the run names: a reference may not begin with "/".
    uris.append("".join(chr(c) if chr(c).isalnum() and c < 0x80 or chr(c) in "-._~/"
                        else "%%%02X" % c for c in absolute.lstrip(b"/")))
    args = names + [b"hints.txt", b"missing.txt", b"-"]
    documents = [doc] * len(names) + [hints, b"", stdin_doc]
    sarif = run([b"--format=sarif"] + args, tmp, stdin_doc)
    assert sarif.returncode == 2, sarif
    assert sarif.stderr == b"folio-check: missing.txt: No such file or directory\n", sarif.stderr
    assert sarif.stdout.endswith(b"\n") and sarif.stdout.count(b"\n") == 1
    log = json.loads(sarif.stdout.decode("utf-8"), parse_constant=reject)
    assert log["version"] == "2.1.0" and log["$schema"].endswith("sarif-2.1.0.json"), log
    assert len(log["runs"]) == 1
    run0 = log["runs"][0]
    driver = run0["tool"]["driver"]
    assert driver["name"] == "folio-check" and driver["version"], driver
    assert "informationUri" not in driver, driver  # there is no page to name
    assert [r["id"] for r in driver["rules"]] == kinds, driver["rules"]
    levels = {r["id"]: r["defaultConfiguration"]["level"] for r in driver["rules"]}
    assert set(levels.values()) == {"error", "warning", "note"}, levels
    for rule in driver["rules"]:
        for text in ("shortDescription", "fullDescription", "help"):
            assert rule[text]["text"].endswith("."), rule
    assert run0["columnKind"] == "unicodeCodePoints", run0

    # Result for result what the JSON report says, in the same order.
    reports = [json.loads(line) for line in
               run([b"--format=json"] + args, tmp, stdin_doc).stdout.decode().splitlines()]
    expected = [(uri, document, f) for uri, document, r in
                zip(uris + ["hints.txt", "missing.txt", "%3Cstdin%3E"], documents, reports)
                for f in r["findings"]]
    assert run0["originalUriBaseIds"] == {"ROOT": {"uri": "file:///"}}, run0
    results = run0["results"]
    assert len(results) == len(expected) == 4 * 4 + 9 + 1, results
    assert "note" in [f["severity"] for _, _, f in expected]
    for result, (uri, document, f) in zip(results, expected):
        assert result["ruleId"] == f["kind"] and result["level"] == f["severity"], result
        assert result["level"] == levels[result["ruleId"]], result
        assert result["message"] == {"text": f["message"]}, result
        [location] = result["locations"]
        physical = location["physicalLocation"]
        location = {"uri": uri}
        if uri == uris[-1]:
            location["uriBaseId"] = "ROOT"
        assert physical["artifactLocation"] == location, physical
        region = {"startLine": f["line"]}
        if f["column"] is not None:
            region["startColumn"] = codepoint_column(document, f["line"], f["column"])
        assert physical["region"] == region, physical
    assert [r["locations"][0]["physicalLocation"]["region"]["startColumn"] for r in results
            if r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == "hints.txt"] \
        == [4, 9, 11, 12, 13, 16, 16, 19, 21], results

    # The annotations, with the names escaped as property values.
    github = run([b"--format=github"] + args, tmp, stdin_doc)
    assert github.returncode == 2 and github.stderr == sarif.stderr, github

    def property_value(name):
        return (name.replace(b"%", b"%25").replace(b"\r", b"%0D").replace(b"\n", b"%0A")
                .replace(b":", b"%3A").replace(b",", b"%2C"))

    commands = {"error": b"error", "warning": b"warning", "note": b"notice"}
    lines = []
    for name, r in zip(args[:-1] + [b"<stdin>"], reports):
        for f in r["findings"]:
            column = b"" if f["column"] is None else b",col=%d" % f["column"]
            lines.append(b"::%s file=%s,line=%d%s,title=folio-check %s::%s\n" % (
                commands[f["severity"]], property_value(name), f["line"], column,
                f["kind"].encode(), f["message"].encode()))
    assert github.stdout == b"".join(lines), github.stdout
    assert b"file=caf\xc3\xa9%3Ax.txt," in github.stdout
    assert b"file=sub dir/50%25#1?.txt," in github.stdout
    assert b"::notice file=hints.txt,line=1,col=20,title=folio-check backspaces::" in github.stdout

    [invocation] = run0["invocations"]
    assert invocation["executionSuccessful"] is False, invocation
    [note] = invocation["toolExecutionNotifications"]
    assert note["level"] == "error", note
    assert note["message"] == {"text": "No such file or directory"}, note
    assert note["locations"] == [
        {"physicalLocation": {"artifactLocation": {"uri": "missing.txt"}}}], note

    # A text of -o that cannot be written: every result, and a notification
    # with the write's reason at the output, or naming standard output. With
    # the text on standard output the log is on standard error, and the
    # message follows it.
    for output, stdout, location in [
            (b"/dev/full", subprocess.PIPE,
             [{"physicalLocation": {"artifactLocation": {"uri": "dev/full", "uriBaseId": "ROOT"}}}]),
            (b"-", open("/dev/full", "wb"), None)]:
        lost = subprocess.run([binary, b"--format=sarif", b"-o", output, b"plain.txt"], cwd=tmp,
                              stdout=stdout, stderr=subprocess.PIPE)
        assert lost.returncode == 2, lost
        said = b"folio-check: %s: No space left on device\n" % (
            b"standard output" if output == b"-" else output)
        if output == b"-":
            assert lost.stderr.endswith(b"\n" + said), lost.stderr
            sarif_log = lost.stderr[:-len(said)]
        else:
            assert lost.stderr == said, lost.stderr
            sarif_log = lost.stdout
        run0 = json.loads(sarif_log)["runs"][0]
        assert [(r["ruleId"], r["locations"][0]["physicalLocation"]["region"])
                for r in run0["results"]] == [
            (r["ruleId"], r["locations"][0]["physicalLocation"]["region"])
            for r in results[:4]], run0["results"]
        [invocation] = run0["invocations"]
        assert invocation["executionSuccessful"] is False, invocation
        [note] = invocation["toolExecutionNotifications"]
        text = "No space left on device"
        if location is None:
            assert note == {"level": "error", "message": {"text": "standard output: " + text}}, note
        else:
            assert note == {"level": "error", "message": {"text": text}, "locations": location}, note
            assert run0["originalUriBaseIds"] == {"ROOT": {"uri": "file:///"}}, run0

    # A clean call succeeds, with no result and no notification; so does
    # one whose findings are all ignored.
    with open(os.path.join(tmp, "clean.txt"), "wb") as out:
        out.write(b"   clean\n")
    for extra in [[], [b"--ignore=width,margin,character,translated", b"plain.txt"]]:
        clean = run([b"--format=sarif", b"clean.txt"] + extra, tmp)
        assert clean.returncode == 0 and clean.stderr == b"", clean
        run0 = json.loads(clean.stdout)["runs"][0]
        assert run0["results"] == [] and "originalUriBaseIds" not in run0, run0
        assert run0["invocations"] == [
            {"executionSuccessful": True, "toolExecutionNotifications": []}], run0

print("ok")
