#!/bin/sh
# The README's recipes for documents from groff, run exactly as the README
# writes them, on a small draft in the ms macros (numbered sections, bold,
# underline, a figure in a display, numbered lines, two pages) and a small
# page in the man macros: each must check clean, with no finding at all,
# and write the text that groff gives without overstrikes, its margin (line
# numbers and all) removed from every line but those that start a page.
# Then the README's example of --diff and --fix, on the ms draft formatted
# with -Tutf8: the diff it shows, the count of the repairs it gives, and a
# repaired text that checks clean.
#
#   check_groff_recipe.sh FOLIO_CHECK README FIXTURES
#
# FIXTURES holds draft.ms and draft.man. Exits 77 (skipped) when groff or
# its ms macros are missing (the man page is checked before, if its macros
# are there).
set -eu
check=$1
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fixtures=$(cd "$3" && pwd)
command -v groff >/dev/null 2>&1 || { echo "no groff: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$(cd "$(dirname "$check")" && pwd)

# The README's first block of shell that formats with the macros $1 (a
# later one shows --fix on a draft formatted the wrong way).
recipe() {
    awk -v macros="groff -$1 " '
        /^```sh$/ { block = ""; inside = 1; next }
        /^```$/ { if (inside && index(block, macros)) { printf "%s", block; exit } inside = 0; next }
        inside { block = block $0 "\n" }' "$readme"
}

# The text of plain.prt without its first $1 columns, which hold nothing but
# blanks and digits; a line that begins with a form feed starts a page and
# is written whole, its form feed in front and a blank in its place.
without_margin() {
    awk -v m="$1" '
        /^\f/ { print "\f " substr($0, 2); next }
        substr($0, 1, m) ~ /[^ 0-9]/ { print "margin holds text: " $0; bad = 1; exit }
        { print substr($0, m + 1) }
        END { exit bad }' plain.prt
}

# try MACROS EXTENSION MARGIN PLAIN-OPTIONS: the recipe on draft.EXTENSION;
# PLAIN-OPTIONS are the recipe's own, for groff's rendering without
# overstrikes.
try() {
    macros=$1 ext=$2 margin=$3 geometry=$4
    dir=$work/$macros
    mkdir "$dir"
    cp "$fixtures/draft.$ext" "$dir/"
    cd "$dir"
    commands=$(recipe "$macros")
    [ -n "$commands" ] || { echo "$macros: the README has no recipe for groff -$macros"; exit 1; }
    status=0
    PATH=$bin:$PATH sh -c "$commands" >out.txt 2>err.txt || status=$?
    if [ "$status" -ne 0 ] || [ -s out.txt ] || [ -s err.txt ]; then
        echo "$macros: the recipe exited $status:"
        cat out.txt err.txt
        exit 1
    fi
    # What is checked is what the recipe is for: pages, overstrikes, numbers.
    [ "$(tr -cd '\f' <draft.prt | wc -c)" -ge 2 ] || { echo "$macros: fewer than two pages"; exit 1; }
    grep -q "$(printf '\b')" draft.prt || { echo "$macros: no overstrike"; exit 1; }
    # shellcheck disable=SC2086 # the options are words of their own
    groff -"$macros" -Tascii -P-cbou -P-f $geometry "draft.$ext" >plain.prt
    if [ "$macros" = ms ]; then
        grep -q '^ *[0-9][0-9]*  *[^ ]' plain.prt || { echo "ms: no line number"; exit 1; }
    fi
    without_margin "$margin" >expected.txt
    cmp draft.txt expected.txt || { diff draft.txt expected.txt | head -20; exit 1; }
    echo "$macros: clean, and groff's plain text without its margin"
    cd "$work"
}

if groff -man -Tascii </dev/null >/dev/null 2>&1; then
    try man man 0 "-rcR=0 -rLL=72n"
fi
groff -ms -Tascii </dev/null >/dev/null 2>&1 || { echo "no ms macros: skipped"; exit 77; }
try ms ms 4 "-rPO=4n -rLL=72n"

# The README's block of shell that shows --diff, and what it says follows.
cd "$work"
mkdir fix
cp "$fixtures/draft.ms" fix/
cd fix
commands=$(awk '
    /^```sh$/ { block = ""; inside = 1; next }
    /^```$/ { if (inside && index(block, "--diff")) { printf "%s", block; exit } inside = 0; next }
    inside { block = block $0 "\n" }' "$readme")
[ -n "$commands" ] || { echo "fix: the README has no example of --diff"; exit 1; }
status=0
PATH=$bin:$PATH sh -c "$commands" >diff.txt 2>err.txt || status=$?
# The diff as the README shows its start: the block after the commands.
awk '
    /^```sh$/ && !found { block = ""; inside = 1; next }
    inside && /^```$/ { inside = 0; found = index(block, "--diff") > 0; next }
    inside { block = block $0 "\n"; next }
    found && /^```$/ { if (shown) exit; shown = 1; next }
    found && shown { print }' "$readme" >shown.txt
count="folio-check: draft.prt: 100 repairs: 98 typographic characters, 2 form feed blanks"
if [ "$status" -ne 1 ] || [ "$(cat err.txt)" != "$count" ] || [ ! -s shown.txt ] ||
    ! head -n "$(wc -l <shown.txt)" diff.txt | cmp -s - shown.txt; then
    echo "fix: --diff exited $status, the diff does not begin as the README shows, or:"
    cat err.txt
    exit 1
fi
status=0
folio_check=$bin/$(basename "$check")
"$folio_check" -b --margin=4 --fix -o draft.txt draft.prt 2>err.txt || status=$?
if [ "$status" -ne 0 ] || [ "$(cat err.txt)" != "$count" ] || ! "$folio_check" draft.txt; then
    echo "fix: --fix exited $status, or its text is not clean:"
    cat err.txt
    exit 1
fi
echo "fix: the diff and the repairs as the README shows them, and a clean text"
