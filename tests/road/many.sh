#!/usr/bin/env bash
# The road on an index whose log is far longer than one Lisp string can be:
# 3,000 entries drawn from road.idx and from entries of a book's index below
# (1 to 3 KB of trace each), with a key of 2,100 bytes of words, blanks and
# TABs and one of 3,000 letters among them (megabytes of trace each). Each
# entry must come out of the long run as it comes out of a run of its own:
# its key lines, and its trace in the log, byte for byte, behind the lines of
# the rules (the whole log of a run on an empty index).
#
#   many.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
top=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL $1"; failures=$((failures + 1)); }
road() { "$top/scripts/road" --build "$build" "$1" "$2"; }  # INDEX-FILE OUTPUT-DIR
slurp() { IFS= read -r -d '' "$1" <"$2" || true; }           # VARIABLE FILE: all of FILE

mapfile -t pool <"$top/tests/road/road.idx"
pool+=(
  '\indexentry{Theorem of  Gauss and Euler|textbf}{12}'
  '\indexentry{Berlin!Stadt  und Land@\emph{Berlin}}{13}'
  '\indexentry{Zeit der Welt |see{Welt}}{14}'
  $'\\indexentry{Leibniz  Newton\tEuler Gauss|(}{15}'
  '\indexentry{Leibniz  Newton Euler Gauss|)}{19}'
  '\indexentry{Algorithmus!sortieren!nach  Schl"ussel}{21}'
  '\indexentry{ register of the index!entry  }{22}'
  $'\\indexentry{Stra\xdfe der  Stadt!Haus  Garten}{23}'
)
short=${#pool[@]}
words=$(yes $'Wort  und\tmehr ' | head -c 2100)
letters=$(yes a | head -n 3000 | tr -d '\n')
pool+=("\\indexentry{$words}{10}" "\\indexentry{$letters}{11}")

# Every entry alone, and the rules alone.
mkdir "$work/alone"
: >"$work/alone/rules.idx"
road "$work/alone/rules.idx" "$work/alone" || fail "road of an empty index"
slurp rules "$work/alone/rules.log"
rules_bytes=$(wc -c <"$work/alone/rules.log")
keys=() trace=()
for i in "${!pool[@]}"; do
  printf '%s\n' "${pool[i]}" >"$work/alone/$i.idx"
  road "$work/alone/$i.idx" "$work/alone" || fail "road of entry $i alone"
  cmp -s -n "$rules_bytes" "$work/alone/rules.log" "$work/alone/$i.log" ||
    fail "entry $i alone: the log does not begin with the lines of the rules"
  tail -c +$((rules_bytes + 1)) "$work/alone/$i.log" >"$work/alone/$i.trace"
  slurp "keys[i]" "$work/alone/$i.keys"
  slurp "trace[i]" "$work/alone/$i.trace"
done

# The long index, and what its keys and log must be.
x=1
{
  printf '%s' "$rules" >&4
  for ((n = 0; n < 3000; n++)); do
    case $n in
      1000) i=$short ;;
      2000) i=$((short + 1)) ;;
      *) x=$((x * 16807 % 2147483647)) i=$((x % short)) ;;
    esac
    printf '%s\n' "${pool[i]}"
    printf '%s' "${keys[i]}" >&3
    printf '%s' "${trace[i]}" >&4
  done
} >"$work/many.idx" 3>"$work/expected.keys" 4>"$work/expected.log"

if road "$work/many.idx" "$work/many" 2>"$work/many.err"; then
  cmp "$work/expected.keys" "$work/many/many.keys" || fail "keys differ from those of the entries alone"
  cmp "$work/expected.log" "$work/many/many.log" || fail "log differs from those of the entries alone"
  [ ! -s "$work/many.err" ] || { cat "$work/many.err"; fail "messages on standard error"; }
else
  cat "$work/many.err"
  fail "road of 3,000 entries"
fi

[ "$failures" -eq 0 ] && echo "road of many entries: all checks passed"
exit $((failures > 0))
