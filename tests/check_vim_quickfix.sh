#!/bin/sh
# folio-check's findings opened by vim's quickfix, as a user opens them:
# for each finding with a column, vim's cursor must stand on the line and
# the byte that the finding names, in overstruck, tabbed, form-feed,
# margin, UTF-8 and over-2048-byte lines; in a file that is not UTF-8,
# opened with vim -b or in a C locale (which read it byte for byte, where
# vim in a UTF-8 locale would read it as Latin-1 and convert it); and a file
# named as a finding must not send vim anywhere else.
#
#   check_vim_quickfix.sh FOLIO_CHECK
#
# Exits 77 (skipped) when vim is not installed.
set -eu
check=$1
command -v vim >/dev/null 2>&1 || { echo "no vim: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

long=$(printf '%2100s' '' | tr ' ' a)
{
    printf '   Title\n'
    printf '   a\tb`c\n'
    printf '   Bold\r   Bold x\001\n'
    printf '   MUST NOT\r   ________\n'
    printf '   end\f\n'
    printf '   Page two caf\303\251\n'
    printf ' 7a line\n'
    printf '   %s\177\n' "$long"
    printf '  13.1.  Heading\n'
} >doc.txt
status=0
"$check" doc.txt >errors.txt 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "folio-check exited $status"; exit 1; }

# The cursor after each finding, in vim as most users have it (UTF-8) and
# with every byte one character; the lines as they are, nothing of the user's.
cat >cursor.vim <<'VIM'
let s:out = []
for s:i in range(1, len(getqflist()))
  silent execute 'cc ' . s:i
  call add(s:out, line('.') . ' ' . col('.') . ' ' . char2nr(getline('.')[col('.') - 1]))
endfor
call writefile(s:out, 'cursor.txt')
qall!
VIM

# The byte that each kind of finding is about.
byte_of() {
    case $1 in
        *'[form-feed]') echo 12 ;;
        *'[underline-blank]') echo 95 ;;
        *'[margin-digits]'*) printf '%d' "'$(echo "$1" | sed -E "s/.*the digit '(.)'.*/\1/")" ;;
        *'character U+00'*) echo 195 ;;
        *'character U+2014'*) echo 226 ;;
        *'byte 0x'*) printf '%d' "0x$(echo "$1" | sed -E 's/.*byte 0x(..).*/\1/')" ;;
        *) echo any ;;
    esac
}

# cursor FILE FINDINGS SETTINGS [OPTION]: vim's cursor on each finding of
# FINDINGS (of FILE), opened with SETTINGS and OPTION, on the byte it names.
cursor() {
    file=$1 findings=$2 settings=$3
    shift 3
    rm -f cursor.txt
    vim "$@" -es -N -u NONE -i NONE --cmd "set $settings fileformats=unix" -q "$findings" \
        -S cursor.vim </dev/null || true
    what="$file, $settings $*"
    [ -f cursor.txt ] || { echo "$what: vim wrote no cursor positions"; exit 1; }
    [ "$(wc -l <cursor.txt)" -eq "$(wc -l <"$findings")" ] ||
        { echo "$what: vim read $(wc -l <cursor.txt) of $(wc -l <"$findings") findings"; exit 1; }
    checked=0
    failed=0
    n=0
    while IFS= read -r finding; do
        n=$((n + 1))
        at=$(sed -n "${n}p" cursor.txt)
        place=$(echo "$finding" | sed -nE "s/^$file:([0-9]+):([0-9]+): .*/\\1 \\2/p")
        [ -n "$place" ] || continue
        want=$(byte_of "$finding")
        set -- $at
        if [ "$1 $2" != "$place" ] || { [ "$want" != any ] && [ "$3" != "$want" ]; }; then
            echo "$what: cursor at line $1, column $2 on byte $3 for: $finding"
            failed=$((failed + 1))
        fi
        checked=$((checked + 1))
    done <"$findings"
    [ "$checked" -ge 8 ] || { echo "$what: only $checked findings with a column"; exit 1; }
    [ "$failed" -eq 0 ] || exit 1
    echo "$what: vim's cursor on the byte of all $checked findings with a column"
}

for encoding in 'encoding=utf-8' 'encoding=latin1 fileencodings='; do
    cursor doc.txt errors.txt "$encoding"
done

# Bytes of no character, and characters of UTF-8 beside them.
{
    printf '   Title\n'
    printf '   \377\376 caf\303\251 `q \342\200 x\001\n'
    printf '   Bold \351\r   Bold \351 \342\200\224 `\n'
} >bytes.txt
"$check" bytes.txt >bytes-errors.txt 2>/dev/null || true
cursor bytes.txt bytes-errors.txt 'encoding=utf-8' -b
cursor bytes.txt bytes-errors.txt 'encoding=latin1 fileencodings='

# A file named as a finding forges none: vim lists its one finding under the
# name as shown, at its own line, and nothing at x.txt's line 99.
forged='x.txt:99:1: error: forged [width]'
printf '   a\tb\n' >"$forged"
"$check" "$forged" >forged.txt 2>/dev/null || true
cat >entries.vim <<'VIM'
call writefile(map(getqflist(), 'bufname(v:val.bufnr) . "|" . v:val.lnum . "|" . v:val.col'),
      \ 'entries.txt')
qall!
VIM
vim -es -N -u NONE -i NONE -q forged.txt -S entries.vim </dev/null || true
entries=$(cat entries.txt)
[ "$entries" = 'x.txt\x3a99\x3a1: error: forged [width]|1|5' ] ||
    { echo "vim read the forging name as: $entries"; exit 1; }
echo "a name that reads as a finding forges none in vim"
