#!/usr/bin/env bash
# Command-line tests of stylgen, one group of cases per run:
#
#   run_cases.sh STYLGEN STYLGEN_EXPECT GROUP
#
# GROUP is one of: golden switches reading ordering classification quoting
# failures memory. Every case that writes a style file also has it read back
# by the Lisp reader (readback.lisp), which compares the forms and the line
# count with those that the oracle STYLGEN_EXPECT gives for the same
# arguments and input.
#
# A case row gives: name, view, arguments, input, expected view, expected
# standard error. Arguments are shell words ('-c "" x'). Input, expected view
# and standard error are printf formats, so \t, \n, \x00 and \xe9 may be used.
# Views of the style file:
#   golden   the whole file, compared with tests/golden/<expected>
#   names    "attributes: " and the quoted attribute names of the
#            define-attributes line, "classes: " and the quoted class names at
#            the end of the location-class order
#   markup   every line that holds a name: define-attributes, markup-locref,
#            define-crossref-class and markup-crossref-list (except those of
#            the fixed class see) and the last line of the location-class order
set -uo pipefail
export LC_ALL=C

stylgen=$1
expect=$2
group=$3
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
cases=0

fail() { # case what
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}

# Shows two files that differ, with TABs, line ends and odd bytes made visible.
show_diff() { # expected actual
  diff -u --label expected --label actual <(cat -A "$1") <(cat -A "$2") | head -60
}

# A failed run: status 1, no style file, and MESSAGE alone on standard error.
expect_failure() { # case status message
  [ "$2" -eq 1 ] || fail "$1" "exit status $2, expected 1"
  [ -s "$work/out" ] && fail "$1" "a style file was written"
  printf '%s\n' "$3" >"$work/err.expected"
  cmp -s "$work/err.expected" "$work/err" || {
    fail "$1" "standard error differs"
    show_diff "$work/err.expected" "$work/err"
  }
}

view_names() { # style-file
  printf 'attributes: '
  sed -n 's/^(define-attributes ((\(.*\)"default")))$/\1/p' "$1"
  printf 'classes: '
  sed -n 's/^\t\t\t      "see" \(.*\)))$/\1/p' "$1"
}

view_markup() { # style-file
  grep -a -E '^\((define-attributes|markup-locref|define-crossref-class|markup-crossref-list) |^'$'\t\t\t''      "see" ' "$1" |
    grep -a -v -F -x -e '(define-crossref-class "see")' \
      -e '(markup-crossref-list :open "see{" :close "}{}" :class "see")'
}

# Reads the style file back with the Lisp reader and compares it with what
# the oracle expects; see readback.lisp.
check_readback() { # case style-file input-file args...
  local name=$1 style=$2 input=$3
  shift 3
  if ! "$expect" "$@" <"$input" >"$work/expectation"; then
    fail "$name" "the oracle failed"
    return
  fi
  if ! clisp -q -norc "$here/readback.lisp" "$style" "$work/expectation" \
       "$work/forms.read" "$work/forms.expected" 2>"$work/readback.err"; then
    fail "$name" "readback: $(cat "$work/readback.err")"
    return
  fi
  if ! cmp -s "$work/forms.expected" "$work/forms.read"; then
    fail "$name" "the style file reads back as other forms"
    show_diff "$work/forms.expected" "$work/forms.read"
  fi
}

# One case that runs to the end: exit status 0, standard error as given,
# the view of the style file as given, and the style file reads back.
row() { # name view args input expected [stderr]
  local name=$1 view=$2 args=$3 input=$4 expected=$5 stderr=${6-}
  local -a argv
  eval "argv=($args)"
  cases=$((cases + 1))
  printf "$input" >"$work/in"
  printf "$stderr" >"$work/err.expected"
  "$stylgen" "${argv[@]}" <"$work/in" >"$work/out" 2>"$work/err"
  local status=$?
  [ $status -eq 0 ] || fail "$name" "exit status $status, expected 0"
  if ! cmp -s "$work/err.expected" "$work/err"; then
    fail "$name" "standard error differs"
    show_diff "$work/err.expected" "$work/err"
  fi
  case $view in
    golden) cp "$golden/$expected" "$work/view.expected"
            cp "$work/out" "$work/view" ;;
    names)  printf "$expected" >"$work/view.expected"
            view_names "$work/out" >"$work/view" ;;
    markup) printf "$expected" >"$work/view.expected"
            view_markup "$work/out" >"$work/view" ;;
  esac
  if ! cmp -s "$work/view.expected" "$work/view"; then
    fail "$name" "style file differs ($view view)"
    show_diff "$work/view.expected" "$work/view"
    [ "$view" = golden ] &&
      echo "  (command: $stylgen $args < input > tests/golden/$expected)"
  fi
  check_readback "$name" "$work/out" "$work/in" "${argv[@]}"
}

msg='unsupported command line switch '
example=$(sed 's/\t/\\t/g; s/$/\\n/' "$golden/example.in" | tr -d '\n')

case $group in
golden)
  row 'worked example, -c -l'        golden '-c -l' "$example" example-cl.out
  row 'worked example, -l -c'        golden '-l -c' "$example" example-cl.out
  row 'empty input'                  golden ''      ''          empty.out
  row 'whitespace only'              golden ''      ' \t\n\n\v\f\r\n  \t' empty.out
  row 'every line adds nothing'      golden ''      'see\txref\n' empty.out
  ;;

switches)
  row 'no switch'                    golden ''             '' empty.out
  row '-c'                           golden '-c'           '' empty-c.out
  row '-l'                           golden '-l'           '' empty-l.out
  row 'both, repeated'               golden '-c -l -c -l -l' '' empty-cl.out
  row 'unknown switch'               golden '-x'           '' empty.out "${msg}-x\n"
  row 'combined -cl'                 golden '-cl'          '' empty.out "${msg}-cl\n"
  row 'upper case -C'                golden '-C -l'        '' empty-l.out "${msg}-C\n"
  row 'trailing blank'               golden '"-c "'        '' empty.out "${msg}-c \n"
  row 'empty argument'               golden '""'           '' empty.out "${msg}\n"
  row 'words among switches'         golden 'file.idx -c "a b" -l' '' empty-cl.out "${msg}file.idx\n${msg}a b\n"
  row 'byte above 127 in argument'   golden $'-\xe9' '' empty.out "${msg}-\xe9\n"

  # The messages come before any input is read: the message is there while
  # standard input is still open.
  cases=$((cases + 1))
  mkfifo "$work/fifo"
  "$stylgen" -q <"$work/fifo" >"$work/out" 2>"$work/err" &
  pid=$!
  exec 3>"$work/fifo"
  printf "${msg}-q\n" >"$work/err.expected"
  # The message may come in pieces: wait for the whole of it.
  for _ in $(seq 50); do
    cmp -s "$work/err.expected" "$work/err" && break
    sleep 0.1
  done
  cmp -s "$work/err.expected" "$work/err" ||
    fail 'message before reading' "no message while the input is open"
  [ -s "$work/out" ] && fail 'message before reading' "output before the input ended"
  exec 3>&-
  wait $pid || fail 'message before reading' "exit status $?"
  ;;

reading)
  row 'blank lines between entries'  names '' '\n\na\tlocref\n\n  \t \n\r\nb\txref\n\n' \
      'attributes: "a" \nclasses: "b" \n'
  row 'leading whitespace dropped'   names '' '  a\tlocref\n\ta\tlocref\n\v\f\r a\tlocref\n' \
      'attributes: "a" \nclasses: \n'
  row 'last line without newline'    names '' 'b\tlocref\na\tlocref' \
      'attributes: "a" "b" \nclasses: \n'
  row 'trailing whitespace kept'     names '' 'a\tlocref \nb\tlocref\r\nc\tlocref\n' \
      'attributes: "c" \nclasses: "a" "b" \n'
  row 'line beginning with a TAB'    markup '' '\txref\n' \
      '(define-attributes (("default")))\n(define-crossref-class "")\n(markup-crossref-list :open "\\{" :close "}{}")\n\t\t\t      "see" "" ))\n'
  row 'lines without TAB'            names '' 'abc\nxyz\nabc\n' \
      'attributes: \nclasses: "" "" \n'
  row 'NUL bytes held in full'       markup '' 'a\x00b\tlocref\na\tlocref\na\x00\tlocref\nsee\x00\txref\n' \
      '(define-attributes (("a\x00" "a\x00b" "a" "default")))\n(markup-locref :open "\\a\x00{" :close "}" :attr "a\x00")\n(markup-locref :open "\\a\x00b{" :close "}" :attr "a\x00b")\n(markup-locref :open "\\a{" :close "}" :attr "a")\n(define-crossref-class "see\x00")\n(markup-crossref-list :open "\\see\x00{" :close "}{}")\n\t\t\t      "see" "see\x00" ))\n'
  row 'NUL against the end of a line' names '' 'a\tlocref\x00\na\tlocref\n\x00x\tlocref\nab\x00\txref\nab\n' \
      'attributes: "\x00x" "a" \nclasses: "a" "" "ab\x00" \n'
  ;;

ordering)
  row 'TAB sorts before letters'     names '' 'seealso\txref\nsee\txref\nseealso\tlocref\nsee\tlocref\n' \
      'attributes: "see" "seealso" \nclasses: "seealso" \n'
  row 'bytes 0x80 and above first'   names '' 'b\tlocref\nab\tlocref\na\tlocref\na\xe9\tlocref\n\xff\tlocref\n\xe9\tlocref\n\x80\tlocref\nA\tlocref\n' \
      'attributes: "\x80" "\xe9" "\xff" "A" "a\xe9" "a" "ab" "b" \nclasses: \n'
  row 'repeats dropped'              names '' 'b\txref\na\tlocref\nb\txref\na\tlocref\nb\tlocref\nb\txref\n' \
      'attributes: "a" "b" \nclasses: "b" \n'
  row 'the same name in two kinds'   names '' 'x\txref\nx\tlocref\n' \
      'attributes: "x" \nclasses: "x" \n'
  ;;

classification)
  row 'see as cross-reference'       names '' 'see\txref\nseealso\txref\n' \
      'attributes: \nclasses: "seealso" \n'
  row 'see as attribute'             names '' 'see\tlocref\n' \
      'attributes: "see" \nclasses: \n'
  row 'kinds that begin with locref' names '' 'a\tlocref \nb\tlocref\tmore\nc\tlocrefs\nd\tLOCREF\ne\t\n' \
      'attributes: \nclasses: "a" "b" "c" "d" "e" \n'
  row 'kinds other than xref'        names '' 'a\tfoo\nb\txref\tx\nc\tlocref\n' \
      'attributes: "c" \nclasses: "a" "b" \n'
  row 'empty name'                   markup '' 'xref\n' \
      '(define-attributes (("default")))\n(define-crossref-class "")\n(markup-crossref-list :open "\\{" :close "}{}")\n\t\t\t      "see" "" ))\n'
  ;;

quoting)
  row 'double quote in a name'       markup '' 'say"hi\tlocref\nq"\txref\n' \
      '(define-attributes (("say\\"hi" "default")))\n(markup-locref :open "\\say\\"hi{" :close "}" :attr "say\\"hi")\n(define-crossref-class "q\\"")\n(markup-crossref-list :open "\\q\\"{" :close "}{}")\n\t\t\t      "see" "q\\"" ))\n'
  row 'backslash at the end'         markup '' 'a\\\tlocref\n' \
      '(define-attributes (("a\\\\" "default")))\n(markup-locref :open "\\a\\\\{" :close "}" :attr "a\\\\")\n\t\t\t      "see" ))\n'
  row 'name beginning with a quote'  markup '' '"q\txref\n' \
      '(define-attributes (("default")))\n(define-crossref-class "\\"q")\n(markup-crossref-list :open "\\"q{" :close "}{}")\n\t\t\t      "see" "\\"q" ))\n'
  row 'name beginning with a backslash' markup '' '\\"\\\tlocref\n' \
      '(define-attributes (("\\\\\\"\\\\" "default")))\n(markup-locref :open "\\\\\\"\\\\{" :close "}" :attr "\\\\\\"\\\\")\n\t\t\t      "see" ))\n'
  row 'other bytes unchanged'        markup '' 'a{b}\x01\xe9|\tlocref\n' \
      '(define-attributes (("a{b}\x01\xe9|" "default")))\n(markup-locref :open "\\a{b}\x01\xe9|{" :close "}" :attr "a{b}\x01\xe9|")\n\t\t\t      "see" ))\n'
  ;;

failures)
  # Standard output that cannot be written: a message in GNU form, status 1.
  for target in /dev/full closed; do
    cases=$((cases + 1))
    if [ $target = closed ]; then
      reason="Bad file descriptor"
      "$stylgen" -c <"$golden/example.in" 2>"$work/err" >&-
    else
      reason="No space left on device"
      "$stylgen" -c <"$golden/example.in" 2>"$work/err" >"$target"
    fi
    status=$?
    [ $status -eq 1 ] || fail "write to $target" "exit status $status, expected 1"
    printf 'stylgen: write error: %s\n' "$reason" >"$work/err.expected"
    cmp -s "$work/err.expected" "$work/err" || {
      fail "write to $target" "standard error differs"
      show_diff "$work/err.expected" "$work/err"
    }
  done

  # Standard input that cannot be read (a directory): no style file from an
  # input cut short.
  cases=$((cases + 1))
  "$stylgen" <"$here" >"$work/out" 2>"$work/err"
  expect_failure 'read error' $? 'stylgen: read error: Is a directory'
  ;;

memory)
  # More lines than the address space holds: a message, status 1, and no
  # style file. (Not run under the sanitizers, whose allocator ends the
  # process itself.)
  cases=$((cases + 1))
  yes $'some-attribute-name\tlocref' | head -c 400000000 |
    (ulimit -v 100000 && exec "$stylgen" >"$work/out" 2>"$work/err")
  expect_failure 'memory exhausted' "${PIPESTATUS[2]}" 'stylgen: memory exhausted'
  ;;

*)
  echo "run_cases.sh: unknown group: $group" >&2
  exit 2
  ;;
esac

echo "$group: $cases cases, $failures failed"
[ $failures -eq 0 ]
