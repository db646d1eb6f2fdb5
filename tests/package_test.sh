#!/bin/sh
# The installed and packaged programs.
#
#   package_test.sh install|manual|deb|lintian BUILD_DIR SOURCE_DIR VERSION
#
#   install: installs into a temporary prefix and through DESTDIR, and
#            converts and checks the sample with the installed programs;
#   manual:  both manual pages pass groff's checks and man shows them;
#   deb:     makes the .deb, checks its control fields and contents, unpacks it
#            with dpkg -x and converts and checks the sample with the unpacked
#            programs;
#   lintian: the .deb draws no error and no warning of lintian --pedantic.
# Exits 77 (skipped) when a tool it needs is missing.
set -eu
mode=$1 build=$2 src=$3 version=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

need() {
    for tool; do
        command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
    done
}

# converts the sample with the program $1 and compares with the golden case
converts_sample() {
    mkdir "$tmp/run"
    cp "$src/examples/sample.txt" "$tmp/run/sample.txt"
    (cd "$tmp/run" && "$1" sample.txt >stdout)
    cmp "$tmp/run/stdout" "$src/tests/golden/sample/stdout"
    cmp "$tmp/run/sample-o.txt" "$src/tests/golden/sample/out/sample-o.txt"
}

# checks the sample with the folio-check $1: the findings of the build tree's
# folio-check, status 1, and folio's output through -o
checks_sample() {
    mkdir "$tmp/check"
    cp "$src/examples/sample.txt" "$tmp/check/sample.txt"
    status=0
    (cd "$tmp/check" && "$1" -o sample-o.txt sample.txt >findings) || status=$?
    [ "$status" = 1 ] || { echo "folio-check exited with $status"; exit 1; }
    grep -qx 'sample.txt:21:8: error: byte 0x09 is not printable ASCII \[character\]' \
        "$tmp/check/findings"
    (cd "$tmp/check" && "$build/folio-check" sample.txt || true) | cmp - "$tmp/check/findings"
    cmp "$tmp/check/sample-o.txt" "$src/tests/golden/sample/out/sample-o.txt"
}

# the Debian copyright file $1: its header, and the terms of LICENSE
copyright_is_the_licence() {
    grep -qx 'Copyright: 2026 The folio developers' "$1"
    grep -qx 'License: BSD-3-Clause' "$1"
    awk 'found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
         /^License: BSD-3-Clause$/ { n++; if (n == 2) found = 1 }' "$1" >"$tmp/terms"
    sed -n '/^Redistribution/,$p' "$src/LICENSE" | cmp - "$tmp/terms"
}

# the programs, manuals and copyright file installed under the prefix $1
installed() {
    test -x "$1/bin/folio"
    test -x "$1/bin/folio-check"
    gzip -t "$1/share/man/man1/folio.1.gz"
    gzip -t "$1/share/man/man1/folio-check.1.gz"
    copyright_is_the_licence "$1/share/doc/folio/copyright"
    gzip -dc "$1/share/doc/folio/changelog.gz" | head -n 1 | grep -q "^folio ($version) "
}

case $mode in
install)
    cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
    installed "$tmp/prefix"
    converts_sample "$tmp/prefix/bin/folio"
    checks_sample "$tmp/prefix/bin/folio-check"
    DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null
    installed "$tmp/stage/usr"
    ;;
manual)
    need groff man
    for page in folio folio-check; do
        warnings=$(groff -man -ww -z "$build/$page.1" 2>&1)
        [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
        MANPAGER=cat MANWIDTH=80 man -l "$build/$page.1" >"$tmp/page" 2>"$tmp/errors"
        [ ! -s "$tmp/errors" ] || { cat "$tmp/errors"; exit 1; }
        grep -q "folio $version" "$tmp/page"
    done
    ;;
deb)
    need cpack dpkg-deb dpkg-shlibdeps
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null
    deb=$(ls "$tmp"/pkg/folio_"$version"_*.deb)
    dpkg-deb -f "$deb" Package Version Maintainer Depends Description >"$tmp/control"
    grep -qx "Package: folio" "$tmp/control"
    grep -qx "Version: $version" "$tmp/control"
    grep -q "^Maintainer: ..*<.*@.*>" "$tmp/control"
    grep -q "^Depends: .*libc6" "$tmp/control"
    grep -q "^Description: ." "$tmp/control"
    grep -q "^ .*folio-check" "$tmp/control"  # the long description
    dpkg-deb -x "$deb" "$tmp/root"
    installed "$tmp/root/usr"
    converts_sample "$tmp/root/usr/bin/folio"
    checks_sample "$tmp/root/usr/bin/folio-check"
    ;;
lintian)
    need cpack dpkg-deb dpkg-shlibdeps lintian
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null
    lintian --pedantic "$tmp"/pkg/folio_"$version"_*.deb >"$tmp/tags" 2>&1 || true
    if grep -E '^[EW]: ' "$tmp/tags"; then
        exit 1
    fi
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
