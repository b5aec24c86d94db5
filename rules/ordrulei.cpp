// Runtime module ordrulei: publishes the rule engine's five variables and
// five functions to Lisp programs through the foreign-function interface.
// The module defines no Lisp built-ins or objects; its tables are empty.
#include "ordrules.h"

extern "C" {
#include "clisp.h"

// Flags of the foreign-function interface.
enum : uintWL {
  FV_FLAGS_READ_WRITE = 0,   // a variable read and written in place
  FF_LANGUAGE_C = 512,       // C calling convention, nothing released
  FF_FLAG_MALLOC_FREE = 2,   // the returned text is freed after conversion
};

struct module__ordrulei__subr_tab_t {
  VAROBJECTS_ALIGNMENT_DUMMY_DECL
  subr_t subrs[1];
} module__ordrulei__subr_tab;
uintC module__ordrulei__subr_tab_size = 0;
subr_initdata_t module__ordrulei__subr_tab_initdata[1];

gcv_object_t module__ordrulei__object_tab[1];
uintC module__ordrulei__object_tab_size = 0;
object_initdata_t module__ordrulei__object_tab_initdata[1];

void module__ordrulei__init_function_1(module_t *) {}

void module__ordrulei__init_function_2(module_t *) {
  register_foreign_variable(ordrules_string_buffer, "ordrules_string_buffer", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_string_buffer);
  register_foreign_variable(&ordrules_string_buffer_used_bytes, "ordrules_string_buffer_used_bytes",
                            FV_FLAGS_READ_WRITE, sizeof ordrules_string_buffer_used_bytes);
  register_foreign_variable(&ordrules_msg_logging, "ordrules_msg_logging", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_msg_logging);
  register_foreign_variable(&ordrules_msg_buffer, "ordrules_msg_buffer", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_msg_buffer);
  register_foreign_variable(&ordrules_msg_buffer_ptr, "ordrules_msg_buffer_ptr", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_msg_buffer_ptr);

  register_foreign_function(reinterpret_cast<void *>(&initialize), "initialize", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&add_sort_rule), "add_sort_rule", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&add_merge_rule), "add_merge_rule", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&gen_sortkey), "gen_sortkey",
                            FF_LANGUAGE_C | FF_FLAG_MALLOC_FREE);
  register_foreign_function(reinterpret_cast<void *>(&gen_mergekey), "gen_mergekey",
                            FF_LANGUAGE_C | FF_FLAG_MALLOC_FREE);
}

void module__ordrulei__fini_function(module_t *) {}
}
