#!/usr/bin/env bash
# Of this project's own names, the installed runtime exports only those that
# its modules publish and the modules' records, the tables and functions
# that the runtime's module table names: nothing else of the rule engine or
# of the regex wrappers can be reached from Lisp.
#
#   exports.sh CMAKE BUILD_DIR PREFIX OURS...
#
# installs the build into PREFIX (emptied first) and compares the names that
# PREFIX/bin/lisp exports and that one of OURS (the archives and objects of
# ours linked into it) defines with the list below.
set -euo pipefail
cmake=$1 build=$2 prefix=$3
shift 3

published=(
  # module ordrulei: the engine's five variables and five functions
  ordrules_string_buffer ordrules_string_buffer_used_bytes ordrules_msg_logging
  ordrules_msg_buffer ordrules_msg_buffer_ptr
  initialize add_sort_rule add_merge_rule gen_sortkey gen_mergekey
  # module rx: the wrappers (regexec is the C library's)
  mregcomp mregerror mregfree
)
for module in ordrulei rx; do
  for part in subr_tab subr_tab_size subr_tab_initdata object_tab object_tab_size \
              object_tab_initdata init_function_1 init_function_2 fini_function; do
    published+=("module__${module}__$part")
  done
done

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
exported=$(nm -D --defined-only "$prefix/bin/lisp" | awk '{ print $NF }' | sort -u)
ours=$(nm --defined-only --extern-only "$@" | awk 'NF == 3 { print $3 }' | sort -u)
if ! diff -u <(printf '%s\n' "${published[@]}" | sort) <(comm -12 <(echo "$exported") <(echo "$ours")) \
     >"$prefix.diff"; then
  echo "exports.sh: the runtime exports other names of ours (+) than those published (-):" >&2
  cat "$prefix.diff" >&2
  exit 1
fi
