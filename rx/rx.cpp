// Runtime module rx: publishes the C library's regexec and the allocating
// wrappers of regexi to Lisp programs through the foreign-function interface.
// The module defines no Lisp built-ins or objects; its tables are empty.
#include <regex.h>

#include "regexi.h"

extern "C" {
#include "clisp.h"
}

// clisp.h renames the regex functions to the runtime's own replacements
// (rpl_regexec and so on). This module publishes the C library's regex, the
// one regexi compiles with, so the plain names must stay.
#undef regcomp
#undef regerror
#undef regexec
#undef regfree

extern "C" {
#include "module_glue.h"

EMPTY_MODULE_GLUE(rx)

void module__rx__init_function_2(module_t *) {
  register_foreign_function(reinterpret_cast<void *>(&mregcomp), "mregcomp", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&regexec), "regexec", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&mregerror), "mregerror",
                            FF_LANGUAGE_C | FF_FLAG_MALLOC_FREE);
  register_foreign_function(reinterpret_cast<void *>(&mregfree), "mregfree", FF_LANGUAGE_C);
}
}
