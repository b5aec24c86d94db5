#!/usr/bin/env bash
# The road of one index run, end to end: tex2kvr, stylgen -c -l and the rule
# engine in lisp (scripts/road), from the build tree and from an installed
# tree. The keys of road.idx are checked against road.keys, worked out by hand
# from the rules of the style file:
#   merge rules, tried in this order at every position:
#     " +" -> " "          a run of blanks becomes one blank
#     "^[ \t]+" -> "" again  blanks and TABs at the position go; since the
#                          engine anchors every pattern at the position, this
#                          takes a TAB anywhere, and a run that begins with a
#                          blank is taken by the first rule before it
#     "[ \t]+$" -> "" again  reached only by what the two before leave
#   sort rule of pass 0: " " -> ""  every blank goes, TABs stay
#
#   road.sh SOURCE-DIR BUILD-DIR CMAKE
set -uo pipefail
top=$1 build=$2 cmake=$3
here=$top/tests/road
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# One "Mappings: add (" line for every rule handed over, as the style has them.
expected_adds() {
  printf '%s\n' \
    'Mappings: add (merge-rule `^ +'"'"' ` '"'"' :eregexp).' \
    'Mappings: add (merge-rule `^^[ '$'\t'']+'"'"' `'"'"' :eregexp :again).' \
    'Mappings: add (merge-rule `^[ '$'\t'']+$'"'"' `'"'"' :eregexp :again).' \
    'Mappings: add (sort-rule ` '"'"' `'"'"' :string :run 0).'
}

check_road() {  # LABEL OUTPUT-DIR [NAME]
  local label=$1 out=$2 name=${3-road}
  diff -u "$here/road.keys" "$out/$name.keys" || fail "$label: keys differ from road.keys"
  diff -u <(expected_adds) <(grep -a '^Mappings: add (' "$out/$name.log") ||
    fail "$label: rule trace lines"
  # Keys with bytes above 127 reach the engine and come back byte for byte.
  local key
  for key in 'Müller' $'caf\xe9'; do
    grep -aqF "Mappings: (merge-mapping \`$key') -> \`$key'." "$out/$name.log" ||
      fail "$label: merge trace of $key"
    grep -aqF "Mappings: (sort-mapping \`$key' :run 0) -> \`$key'." "$out/$name.log" ||
      fail "$label: sort trace of $key"
  done
}

if "$top/scripts/road" --build "$build" "$here/road.idx" "$work/built"; then
  check_road build "$work/built"
else
  fail "road from the build tree"
fi

if "$cmake" --install "$build" --prefix "$work/prefix" >/dev/null &&
   "$top/scripts/road" --prefix "$work/prefix" "$here/road.idx" "$work/installed"; then
  check_road installed "$work/installed"
else
  fail "road from an installed tree"
fi

# Any name works: an index file whose name holds * and ?, and an output
# directory that begins with -, both relative to the working directory.
cp "$here/road.idx" "$work/r*a?d.idx"
if (cd "$work" && "$top/scripts/road" --build "$build" 'r*a?d.idx' -out); then
  check_road "wildcard name" "$work/-out" 'r*a?d'
else
  fail "road of an index named r*a?d.idx into -out"
fi

# A missing directory after --build or --prefix is a usage error.
for command in "road --build" "road --prefix" "example --prefix"; do
  "$top/scripts/"$command >/dev/null 2>"$work/usage.err"
  status=$?
  [ "$status" -eq 2 ] && grep -q "^usage: ${command%% *} " "$work/usage.err" ||
    fail "$command without a directory: status $status, $(cat "$work/usage.err")"
done

# The bundled example goes the whole road: one key line per key level of
# every raw entry, and no rule refused.
if "$top/scripts/road" --build "$build" "$top/examples/sample.idx" "$work/sample" 2>"$work/sample.err"; then
  levels=$(sed -e 's/^(indexentry :tkey ((//' -e 's/)) .*//' "$work/sample/sample.raw" |
           awk -F'\\) \\(' '{ n += NF } END { print n }')
  [ "$(wc -l <"$work/sample/sample.keys")" -eq "$levels" ] || fail "sample: keys of $levels levels expected"
  [ ! -s "$work/sample.err" ] || { cat "$work/sample.err"; fail "sample: messages on standard error"; }
else
  fail "road of the sample"
fi

[ "$failures" -eq 0 ] && echo "road: all checks passed"
exit $((failures > 0))
