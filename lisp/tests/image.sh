#!/usr/bin/env bash
# Saves a memory image with the engine and regex names bound, starts it
# again to run image.tst, and checks that the plain clisp runtime, which
# lacks the modules rx and ordrulei, refuses the image with status 1.
# Usage: image.sh LISP LISPINIT_MEM FFI_DIR CLISP WORK_DIR
set -euo pipefail
lisp=$1 mem=$2 ffi_dir=$3 clisp=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
image=$work/bound.mem
rm -f "$image"

"$lisp" -M "$mem" -q -norc "$here/save-image.lisp" "$ffi_dir/" "$image" >"$work/save.out"
[ -s "$image" ] || { echo "image.sh: no image written to $image" >&2; exit 1; }

"$lisp" -M "$image" -q -norc "$here/tst.lisp" "$here/image.tst"

status=0
"$clisp" -M "$image" -q -norc -x '(ext:exit 0)' >"$work/plain.out" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -q "was not created by this version of CLISP runtime" "$work/plain.out"; then
  echo "image.sh: plain clisp gave status $status for the image, expected 1 and a refusal:" >&2
  cat "$work/plain.out" >&2
  exit 1
fi
echo "plain clisp refused the image: $(head -n1 "$work/plain.out")"
