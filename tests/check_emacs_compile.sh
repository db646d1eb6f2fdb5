#!/bin/sh
# folio-check's findings opened by emacs's compilation mode, as a user opens
# them: with compilation-error-screen-columns nil, each message visited
# (RET on it) must put point on the line and the byte of the file that the
# finding names in bytes. In a file that emacs reads as UTF-8 (characters of
# two to four bytes, tabs, overstrikes drawn with carriage returns, a line
# longer than 2048 bytes), with the columns counted in characters
# (--column-unit=char); in a file with bytes of no character, which emacs
# reads a byte a character, with the default byte columns, and with
# character columns once it is opened as UTF-8.
#
#   check_emacs_compile.sh FOLIO_CHECK
#
# Exits 77 (skipped) when emacs is not installed.
set -eu
check=$1
command -v emacs >/dev/null 2>&1 || { echo "no emacs: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

long=$(printf '%2041s' '' | tr ' ' a)
{
    printf '   Title\n'
    printf '   caf\303\251 `x\tb\001\n'
    printf '   Bold caf\303\251\r   Bold caf\303\251 x\001\n'
    printf '   MUST NOT\r   ________ na\303\257ve `\n'
    printf '   \342\200\224 `q \360\237\230\200 \t x\n'
    printf '   \342\200\224%s\303\251 \177 `z\n' "$long"
    printf '  13.1.  Heading\n'
} >utf8.txt
{
    printf '   Title\n'
    printf '   \377\376 caf\303\251 `q \342\200 x\001\n'
    printf '   Bold \351\r   Bold \351 \342\200\224 `\n'
} >bytes.txt

# For each message of errors.txt, visited in order, and its finding in
# bytes in places.txt: the line and the byte of the file that emacs puts
# point on, and the one that the finding names (or where that byte is inside
# a character, the character's first, the nearest that point can be on).
# CODING, if not empty, is the coding system that the file is opened with.
cat >visit.el <<'EL'
(require 'compile)
(setq compilation-error-screen-columns nil)
(defun bytes-of (from to)
  "The bytes of the file that the text from FROM to TO stands for."
  (length (encode-coding-string (buffer-substring-no-properties from to)
                                buffer-file-coding-system)))
(defun file-byte (pos)
  "The byte of the file at buffer position POS, from 1 in its line."
  (save-excursion
    (goto-char pos)
    (1+ (bytes-of (line-beginning-position) pos))))
(defun char-at-byte (line byte)
  "The position of the character that holds byte BYTE of line LINE."
  (save-excursion
    (goto-char (point-min))
    (forward-line (1- line))
    (while (and (not (eolp)) (< (bytes-of (point) (1+ (point))) (- byte (file-byte (point)) -1)))
      (forward-char 1))
    (point)))
(let ((file (getenv "FILE"))
      (coding (getenv "CODING"))
      (places (with-temp-buffer
                (insert-file-contents "places.txt")
                (split-string (buffer-string) "\n" t)))
      (out nil)
      (log (get-buffer-create "*compilation*")))
  (unless (string= coding "")
    (let ((coding-system-for-read (intern coding)))
      (find-file-noselect file)))
  (with-current-buffer log
    (insert-file-contents "errors.txt")
    (compilation-mode)
    (goto-char (point-min))
    (while (not (eobp))
      (compile-goto-error)
      (let* ((window (get-buffer-window (get-file-buffer file)))
             (at (window-point window))
             (place (pop places)))
        (with-current-buffer (window-buffer window)
          (when (string-match "^[^:]*:\\([0-9]+\\):\\([0-9]+\\): " place)
            (let* ((line (string-to-number (match-string 1 place)))
                   (byte (string-to-number (match-string 2 place)))
                   (named (char-at-byte line byte)))
              (push (format "%d %d | %d %d" (line-number-at-pos at) (file-byte at)
                            (line-number-at-pos named) (file-byte named))
                    out)))))
      (set-buffer log)
      (forward-line 1)))
  (with-temp-file "cursor.txt"
    (insert (mapconcat #'identity (nreverse out) "\n") "\n")))
EL

# try FILE UNIT CODING: the findings of FILE with --column-unit=UNIT, visited
# in emacs, against the bytes that its byte columns name.
try() {
    file=$1 unit=$2 coding=$3
    status=0
    "$check" "$file" >places.txt 2>/dev/null || status=$?
    [ "$status" -eq 1 ] || { echo "folio-check exited $status"; exit 1; }
    "$check" --column-unit="$unit" "$file" >errors.txt 2>/dev/null || true
    FILE=$file CODING=$coding emacs -Q --batch -l visit.el >emacs.log 2>&1 ||
        { cat emacs.log; exit 1; }
    found=$(wc -l <cursor.txt)
    [ "$found" -ge 8 ] || { echo "$file: only $found findings with a column"; exit 1; }
    if grep -v '^\(.*\) | \1$' cursor.txt >wrong.txt; then
        echo "$file, $unit columns${coding:+, opened as $coding}: point (left) not on the" \
            "byte named (right):"
        head wrong.txt
        exit 1
    fi
    echo "$file, $unit columns${coding:+, opened as $coding}:" \
        "point on the byte of all $found findings with a column"
}

try utf8.txt char ""
try bytes.txt byte ""
try bytes.txt char utf-8-unix
