#!/usr/bin/env bash
# attribute_backslashes.sh TEX2KVR TABLE CLISP READ_BACK_LISP CHECK_ENTRIES
#
# Converts the index line of every case of TABLE (attribute_backslashes.txt
# describes it) with runs of 1 to 4 backslashes, has the Lisp reader read
# the output back (read_back.lisp) and compares what it reads with the
# table. check_entries then checks every line as a raw entry.
set -uo pipefail

tex2kvr=$1 table=$2 clisp=$3 read_back=$4 check_entries=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# subst TEXT TOKEN VALUE: TEXT with every TOKEN replaced by VALUE (taken as
# it stands: no character of VALUE is special).
subst() {
  local rest=$1 result=
  while [[ $rest == *"$2"* ]]; do
    result+=${rest%%"$2"*}$3
    rest=${rest#*"$2"}
  done
  printf '%s' "$result$rest"
}

cases=()
: >"$work/in"
: >"$work/expected"
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  position=${line%%: *}
  rest=${line#*: }
  input=${rest%% => *}
  expected=${rest#* => }
  run='' printed=''
  for n in 1 2 3 4; do
    run+='\' printed+='\\'
    cases+=("$position, $n backslashes")
    subst "$(subst "$input" '<B>' "$run")" '<NL>' $'\n' >>"$work/in"
    printf '\n' >>"$work/in"
    subst "$expected" '<R>' "$printed" >>"$work/expected"
    printf '\n' >>"$work/expected"
  done
done <"$table"

"$tex2kvr" <"$work/in" >"$work/out" 2>/dev/null
"$clisp" -q -norc "$read_back" "$work/out" "$work/read-back" || exit 1

failures=0
mapfile -t expected <"$work/expected"
mapfile -t got <"$work/read-back"
for i in "${!cases[@]}"; do
  if [ "${got[i]-}" != "${expected[i]}" ]; then
    failures=$((failures + 1))
    printf 'FAIL: %s\n    expected: %s\n    read back: %s\n' "${cases[i]}" "${expected[i]}" "${got[i]-(nothing)}"
  fi
done
[ ${#got[@]} -eq ${#cases[@]} ] || { echo "FAIL: ${#cases[@]} cases, ${#got[@]} lines read back"; failures=$((failures + 1)); }
"$check_entries" "$work/out" "$work/read-back" >/dev/null || { echo "FAIL: check_entries"; failures=$((failures + 1)); }

echo "${#cases[@]} cases, $failures failures"
[ "$failures" -eq 0 ]
