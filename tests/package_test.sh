#!/bin/sh
# The installed and packaged program.
#
#   package_test.sh install|manual|deb BUILD_DIR SOURCE_DIR VERSION
#
#   install: installs into a temporary prefix and through DESTDIR, and
#            converts the sample with the installed program;
#   manual:  the manual page passes groff's checks and man shows it;
#   deb:     makes the .deb, checks its control fields and contents, unpacks it
#            with dpkg -x and converts the sample with the unpacked program.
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

case $mode in
install)
    cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
    test -x "$tmp/prefix/bin/folio"
    gzip -t "$tmp/prefix/share/man/man1/folio.1.gz"
    converts_sample "$tmp/prefix/bin/folio"
    DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null
    test -x "$tmp/stage/usr/bin/folio"
    test -f "$tmp/stage/usr/share/man/man1/folio.1.gz"
    ;;
manual)
    need groff man
    warnings=$(groff -man -ww -z "$build/folio.1" 2>&1)
    [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
    MANPAGER=cat MANWIDTH=80 man -l "$build/folio.1" >"$tmp/page" 2>"$tmp/errors"
    [ ! -s "$tmp/errors" ] || { cat "$tmp/errors"; exit 1; }
    grep -q "folio $version" "$tmp/page"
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
    dpkg-deb -x "$deb" "$tmp/root"
    gzip -t "$tmp/root/usr/share/man/man1/folio.1.gz"
    converts_sample "$tmp/root/usr/bin/folio"
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
