#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/ from the test
# fixtures: the converter's case table and the bundled index file, the style
# generator's example input and attribute-names lines in every argument set,
# and engine programs made of the rule sets that the engine's tests use.
# The corpus is committed; run this only to renew it.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{converter,stylgen,engine}

# ---- converter: the input of every case, and the sample index file ----------
# The <TAB> and <xHH> notations of cases.txt turned into bytes.
. converter/tests/decode.sh
n=0 file=
while IFS= read -r line; do
  case $line in
    '==='*) n=$((n + 1)); file=$(printf '%s/converter/case-%02d' "$corpus" "$n"); : >"$file" ;;
    'in: '*) decode "${line#in: }" >>"$file"; printf '\n' >>"$file" ;;
    'in-: '*) decode "${line#in-: }" >>"$file" ;;
  esac
done <converter/tests/cases.txt
find "$corpus/converter" -empty -delete
cp examples/sample.idx "$corpus/converter/sample.idx"
# Texts longer than the scanner's longest token (64 bytes) in every part of
# an entry, and "\indexentry" with more blanks than that.
long=$(printf 'word %.0s' {1..20}) slashes=$(printf '\\%.0s' {1..70})
printf '%s\n' "\\indexentry{$long@$long!$long|$long$slashes(x}{$long}" \
  "\\indexentry{a|see{$long}}{1}" "$long$long" "\\indexentry$(printf ' %.0s' {1..70}){a}{1}" \
  >"$corpus/converter/long-texts"

# ---- stylgen: one argument-set byte, then the attribute-names list ---------
# Argument sets (fuzz_stylgen.cpp): 0 none, 1 -c, 2 -l, 3 -c -l, 5 -x.
names=$(mktemp)
trap 'rm -f "$names"' EXIT
{
  cat style_generator/tests/golden/example.in
  printf 'say"hi\tlocref\nq"\txref\na\\\tlocref\n\\"\\\tlocref\n'
  printf 'a\0b\tlocref\na\0\tlocref\nsee\0\txref\n\txref\nxref\n\x80\tlocref\n\xe9\tlocref\n'
} >"$names"
for set in 0 1 2 3 5; do
  { printf "\\x$set"; cat style_generator/tests/golden/example.in; } >"$corpus/stylgen/example-$set"
done
{ printf '\x03'; cat "$names"; } >"$corpus/stylgen/names"
printf '\x00' >"$corpus/stylgen/empty"
{ printf '\x00'; printf ' \t\n\n\v\f\r\n  \t'; } >"$corpus/stylgen/whitespace"

# ---- engine: programs of engine calls (fuzz_engine.cpp gives the coding) ---
# op bytes: 0 initialize, 1 sort rule, 2 merge rule, 4 sort key, 6 merge key,
# 8 trace switch, 9 write the log length, 10 drop the log, 11 a null text.
# A rule: op, flags (bit 0 again, (flags >> 1) % 7 - 1 the ruletype), run + 2,
# then left and right as a length byte and the bytes.
text() { printf "\\x$(printf %02x ${#1})%s" "$1"; }
rule() {  # op ruletype again run left right
  printf "\\x$(printf %02x "$1")\\x$(printf %02x $(( ($2 + 1) * 2 + $3 )))\\x$(printf %02x $(($4 + 2)))"
  text "$5"; text "$6"
}
key() {  # op run key: a sort key
  printf "\\x$(printf %02x "$1")\\x$(printf %02x $(($2 + 2)))"; text "$3"
}
mkey() {  # key: a merge key
  printf '\x06'; text "$1"
}
trace() { printf '\x08\x01'; }
# The three blank-compression merge rules of the style file, with the trace on.
{ trace; rule 2 3 0 0 ' +' ' '; rule 2 3 1 0 $'^[ \t]+' ''; rule 2 3 1 0 $'[ \t]+$' ''
  mkey '  a   b  '; mkey $'\t x \t'; } >"$corpus/engine/blank-compression"
# Char and string rules, first match wins, the again re-scan xab to xcc.
{ printf '\x00\x04'; rule 1 4 1 0 a b; rule 1 4 0 0 b c; key 4 0 xab
  rule 1 1 0 1 a 1; rule 1 1 0 1 ab 2; key 4 1 ab; key 4 5 out-of-range; } >"$corpus/engine/char-string-again"
# Regexp rules with templates, an anchored x$, an empty match, a group
# reference in the right side only (automatic), bad patterns.
{ trace; rule 2 0 0 0 'a+' '[&]'; rule 2 3 0 0 'x$' 'X'; rule 2 3 0 0 'b*' '-'
  rule 2 0 0 0 q '\1'; rule 2 2 0 0 '(' ''; rule 2 3 0 0 '\.' ','
  rule 2 3 1 0 'c' 'c'; mkey aabxqx; mkey 'c.c'; } >"$corpus/engine/regexp"
# Every ruletype, invalid ones included, with the log reset in between.
{ trace; for t in -1 0 1 2 3 4 5; do rule 1 $t 0 $((t + 1)) ab cd; done
  printf '\x09\x00'; key 4 1 abab; printf '\x0a\x01'; key 5 2 abab; printf '\x00\x00'; key 4 0 ab
  } >"$corpus/engine/ruletypes"
# A long key, cut at 1023 bytes, and a rule that doubles it.
{ rule 2 1 0 0 a aa; printf "\x06\xfe\x01a"; } >"$corpus/engine/long-key"
# A match behind the position is none: the bytes before it stay.
{ trace; rule 2 2 0 0 '\[+|[&\\]+' '-'; mkey '^ [ {&ab'; mkey 'x&'; } >"$corpus/engine/match-behind"
# Again chains: each a to c through b, a rule that rewrites a text into
# itself, and a re-scan that sees the whole rest of the key ("$" at its end).
{ rule 2 4 1 0 a b; rule 2 4 0 0 b c; mkey "$(printf 'a%.0s' {1..40})"; printf '\x00\x04'
  rule 1 1 1 0 q q; key 4 0 qqqq; rule 1 4 1 1 a A; rule 1 3 0 1 'x+' ''; rule 1 3 0 1 'z$' Z
  key 4 1 "a$(printf 'x%.0s' {1..200})yz"; } >"$corpus/engine/again-chains"
# Rules filed under their escaped byte, tried at the other bytes in the
# catch-all pass.
{ trace; rule 2 3 0 0 '[a-c]' L; rule 2 3 0 0 '\.?x' R; rule 2 4 0 0 . -; rule 2 3 1 0 '\w' W
  mkey '.x'; mkey 'x .x a- .y'; } >"$corpus/engine/escaped-first-byte"
# The blank-compression rules spelt otherwise, and a sort set with deletions.
{ rule 2 3 0 0 '[[:blank:]]+' ' '; rule 2 3 1 0 $'^[ \t]{1,}' ''; rule 2 3 1 0 $'[ \t][ \t]*$' ''
  mkey $' a \t b  '; rule 1 0 0 0 ' ' ''; rule 1 1 0 0 , ''; rule 1 0 0 0 - ''; rule 1 0 0 0 A a
  key 4 0 'Gauss-Seidel, A b'; trace; mkey $'\tx  y '; key 4 0 'a, b-c'; } >"$corpus/engine/spellings-deletions"
# Null texts for keys and rule sides; log lengths below 0 and beyond the text.
{ trace; printf '\x0b\x00\x02\x0b\x01\x02\x0b\x02\x02'; text a; printf '\x0b\x07\x03'; text a
  rule 2 0 0 0 a b; printf '\x09\x85'; mkey ab; printf '\x09\xc3'; mkey ba; printf '\x09\x03'; mkey aa
  } >"$corpus/engine/null-texts-log-lengths"
