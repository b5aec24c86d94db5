#!/usr/bin/env bash
# Runs tex2kvr over the cases of a table file.
#
#   run_cases.sh golden   TEX2KVR CASES
#       Compares standard output, the attribute-names file, standard error and
#       the exit status of every case with the table and shows a diff on a
#       mismatch.
#   run_cases.sh readback TEX2KVR CASES CLISP READ_BACK_LISP CHECK_ENTRIES [INDEX_FILE...]
#       Converts the input of every case (and each INDEX_FILE), has the Lisp
#       reader read every output line back (read_back.lisp) and checks that
#       each is one raw entry, the same for the Lisp reader (check_entries).
#
# Table format: a case begins with "=== name"; blank lines and lines that begin
# with "#" are ignored.  Fields, one per line:
#   in: TEXT        an input line (a newline is appended)
#   in-: TEXT       input bytes without a newline
#   out: TEXT       a line of standard output
#   names: TEXT     a line of the attribute-names file
#   err: TEXT       a line of standard error
#   status: N       exit status (default 0)
#   args: WORDS     the command line; without it the case runs twice, with the
#                   argument attr.names (stderr then begins with the banner and
#                   the two mode messages) and with no argument (stderr then
#                   begins with the banner alone, standard output must be the
#                   same and no file may be created); with it, err: lines are
#                   the whole standard error and the names: lines the content
#                   of the file the first word names
#   check-names: no the first word names no file to compare
#   names-before: TEXT  a line that the attribute-names file holds beforehand
#   stdout-to: FILE standard output goes to FILE and is not compared
#   absent: FILE    FILE must not exist after the run
#   closed: FDS     the run has these descriptors closed (0, 1, 2; e.g. "1 2")
#   stdin-from: FILE  standard input is FILE of the run's directory, not the input
# In TEXT, <TAB> stands for a TAB and <xHH> for the byte with hex code HH.
# Each case runs in an empty directory of its own.
set -uo pipefail

mode=$1 tex2kvr=$2 cases=$3
shift 3

banner="This is \`tex2kavro' \$Revision: 1.6 \$."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/decode.sh"

failures=0
fail() {
  echo "FAIL: $name: $*"
  failures=$((failures + 1))
}

# compare WHAT EXPECTED_FILE ACTUAL_FILE
compare() {
  if ! cmp -s "$2" "$3"; then
    fail "$1 differs"
    diff -a -u --label "expected $1" --label "actual $1" "$2" "$3" | cat -A | sed 's/^/    /'
  fi
}

# run DIR ARGS...: runs tex2kvr in DIR on DIR/../in; leaves out, err, rc.
run() {
  local dir=$1
  shift
  local stdout=$dir/../out stdin=../in
  [ -n "$stdout_to" ] && stdout=$stdout_to
  [ -n "$stdin_from" ] && stdin=$stdin_from
  : >"$dir/../out"
  (
    cd "$dir" && exec <"$stdin" >"$stdout" 2>../err || exit 126
    for fd in $closed; do eval "exec $fd>&-"; done
    exec "$tex2kvr" "$@"
  )
  echo $? >"$dir/../rc"
}

run_golden_case() {
  local c=$work/case run_dir=$work/case/run
  local -a argv
  [ "$status" = "" ] && status=0
  echo "$status" >"$c/rc.expected"

  if [ "$has_args" = no ]; then
    { printf '%s\n' "$banner" "Running in makeindex compatibility mode." \
        'Writing attribute names to file "attr.names".' ""
      cat "$c/err.body"; } >"$c/err.expected"
    run "$run_dir" attr.names
    [ -z "$stdout_to" ] && compare "standard output" "$c/out.expected" "$c/out"
    compare "attribute names" "$c/names.expected" "$run_dir/attr.names"
    compare "standard error" "$c/err.expected" "$c/err"
    compare "exit status" "$c/rc.expected" "$c/rc"

    # The same input without an attribute-names file.
    [ -z "$stdout_to" ] && cp "$c/out" "$c/out.with-names"
    rm -rf "$run_dir" && mkdir "$run_dir"
    { printf '%s\n' "$banner"; cat "$c/err.body"; } >"$c/err.expected"
    run "$run_dir"
    [ -z "$stdout_to" ] && compare "standard output without attribute-names file" "$c/out.with-names" "$c/out"
    compare "standard error without attribute-names file" "$c/err.expected" "$c/err"
    compare "exit status without attribute-names file" "$c/rc.expected" "$c/rc"
    [ -z "$(ls -A "$run_dir")" ] || fail "files created without an argument: $(ls -A "$run_dir")"
  else
    read -ra argv <<<"$args"
    cp "$c/err.body" "$c/err.expected"
    if [ ${#argv[@]} -gt 0 ] && [ -s "$c/names.before" ]; then
      cp "$c/names.before" "$run_dir/${argv[0]}"
    fi
    run "$run_dir" "${argv[@]}"
    [ -z "$stdout_to" ] && compare "standard output" "$c/out.expected" "$c/out"
    if [ ${#argv[@]} -gt 0 ] && [ "$check_names" != no ]; then
      if [ -f "$run_dir/${argv[0]}" ]; then
        compare "attribute names" "$c/names.expected" "$run_dir/${argv[0]}"
      else
        fail "attribute-names file ${argv[0]} not created"
      fi
    fi
    compare "standard error" "$c/err.expected" "$c/err"
    compare "exit status" "$c/rc.expected" "$c/rc"
  fi
  local f
  for f in "${absent[@]}"; do
    [ -e "$run_dir/$f" ] && fail "$f exists"
  done
}

readback_lines=$work/all-entries
: >"$readback_lines"

# Output must end each line with a newline; it is gathered for the Lisp check.
gather() {
  if [ -s "$2" ] && [ "$(tail -c1 "$2" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "FAIL: $1: standard output does not end with a newline"
    failures=$((failures + 1))
  fi
  cat "$2" >>"$readback_lines"
}

run_readback_case() {
  [ -n "$stdout_to$closed$stdin_from" ] && return
  mkdir -p "$work/case/run"
  stdout_to=
  run "$work/case/run"
  gather "$name" "$work/case/out"
}

finish_case() {
  [ -z "$name" ] && return
  ncases=$((ncases + 1))
  if [ "$mode" = golden ]; then run_golden_case; else run_readback_case; fi
}

start_case() {
  name=$1 args= has_args=no status= check_names= stdout_to= closed= stdin_from=
  absent=()
  rm -rf "$work/case"
  mkdir -p "$work/case/run"
  local f
  for f in in out.expected names.expected err.body names.before; do : >"$work/case/$f"; done
}

name= ncases=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    '' | '#'*) ;;
    '=== '*) finish_case; start_case "${line#=== }" ;;
    'in: '*) { decode "${line#in: }"; printf '\n'; } >>"$work/case/in" ;;
    'in-: '*) decode "${line#in-: }" >>"$work/case/in" ;;
    'out: '*) { decode "${line#out: }"; printf '\n'; } >>"$work/case/out.expected" ;;
    'names: '*) { decode "${line#names: }"; printf '\n'; } >>"$work/case/names.expected" ;;
    'err: '*) { decode "${line#err: }"; printf '\n'; } >>"$work/case/err.body" ;;
    'err:') printf '\n' >>"$work/case/err.body" ;;
    'names-before: '*) { decode "${line#names-before: }"; printf '\n'; } >>"$work/case/names.before" ;;
    'status: '*) status=${line#status: } ;;
    'args:'*) args=${line#args:}; has_args=yes ;;
    'check-names: '*) check_names=${line#check-names: } ;;
    'stdout-to: '*) stdout_to=${line#stdout-to: } ;;
    'absent: '*) absent+=("${line#absent: }") ;;
    'closed: '*) closed=${line#closed: } ;;
    'stdin-from: '*) stdin_from=${line#stdin-from: } ;;
    *) echo "$cases: cannot read table line: $line" >&2; exit 2 ;;
  esac
done <"$cases"
finish_case

if [ "$mode" = readback ]; then
  clisp=$1 read_back=$2 check_entries=$3
  shift 3
  for f in "$@"; do
    "$tex2kvr" <"$f" >"$work/out" 2>/dev/null
    gather "$f" "$work/out"
  done
  if ! "$clisp" -q -norc "$read_back" "$readback_lines" "$work/read-back" ||
     ! "$check_entries" "$readback_lines" "$work/read-back"; then
    failures=$((failures + 1))
  fi
fi

echo "$ncases cases, $failures failures"
[ "$failures" -eq 0 ]
