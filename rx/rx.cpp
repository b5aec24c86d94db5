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

// Call flags of the foreign-function interface.
enum : uintWL {
  FF_LANGUAGE_C = 512,       // C calling convention, nothing released
  FF_FLAG_MALLOC_FREE = 2,   // the returned text is freed after conversion
};

struct module__rx__subr_tab_t {
  VAROBJECTS_ALIGNMENT_DUMMY_DECL
  subr_t subrs[1];
} module__rx__subr_tab;
uintC module__rx__subr_tab_size = 0;
subr_initdata_t module__rx__subr_tab_initdata[1];

gcv_object_t module__rx__object_tab[1];
uintC module__rx__object_tab_size = 0;
object_initdata_t module__rx__object_tab_initdata[1];

void module__rx__init_function_1(module_t *) {}

void module__rx__init_function_2(module_t *) {
  register_foreign_function(reinterpret_cast<void *>(&mregcomp), "mregcomp", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&regexec), "regexec", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&mregerror), "mregerror",
                            FF_LANGUAGE_C | FF_FLAG_MALLOC_FREE);
  register_foreign_function(reinterpret_cast<void *>(&mregfree), "mregfree", FF_LANGUAGE_C);
}

void module__rx__fini_function(module_t *) {}
}
