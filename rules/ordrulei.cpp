// Runtime module ordrulei: publishes the rule engine's five variables and
// five functions to Lisp programs through the foreign-function interface.
// The module defines no Lisp built-ins or objects; its tables are empty.
#include "ordrules.h"

extern "C" {
#include "clisp.h"
#include "module_glue.h"

// The argument is pasted into the symbol names, so it must match the MODULE(ordrulei) entry in
// lisp/modules.h.
EMPTY_MODULE_GLUE(ordrulei)

void module__ordrulei__init_function_2(module_t *) {
  // The buffer is passed without &, and sizeof must see its full array type to register the whole
  // buffer's size.
  register_foreign_variable(ordrules_string_buffer, "ordrules_string_buffer", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_string_buffer);
  register_foreign_variable(&ordrules_string_buffer_used_bytes, "ordrules_string_buffer_used_bytes",
                            FV_FLAGS_READ_WRITE, sizeof ordrules_string_buffer_used_bytes);
  register_foreign_variable(&ordrules_msg_logging, "ordrules_msg_logging", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_msg_logging);
  // The address is that of the variable itself, so Lisp reads and writes ordrules_msg_buffer in
  // place.
  register_foreign_variable(&ordrules_msg_buffer, "ordrules_msg_buffer", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_msg_buffer);
  register_foreign_variable(&ordrules_msg_buffer_ptr, "ordrules_msg_buffer_ptr", FV_FLAGS_READ_WRITE,
                            sizeof ordrules_msg_buffer_ptr);

  // With FF_LANGUAGE_C alone, the runtime releases nothing after the call.
  register_foreign_function(reinterpret_cast<void *>(&initialize), "initialize", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&add_sort_rule), "add_sort_rule", FF_LANGUAGE_C);
  register_foreign_function(reinterpret_cast<void *>(&add_merge_rule), "add_merge_rule", FF_LANGUAGE_C);
  // The flags combine to 512 | 2 = 514: the runtime frees the returned text once it is converted,
  // so the function must return a fresh malloc block, not static storage or a pointer the engine
  // keeps.
  register_foreign_function(reinterpret_cast<void *>(&gen_sortkey), "gen_sortkey",
                            FF_LANGUAGE_C | FF_FLAG_MALLOC_FREE);
  register_foreign_function(reinterpret_cast<void *>(&gen_mergekey), "gen_mergekey",
                            FF_LANGUAGE_C | FF_FLAG_MALLOC_FREE);
}
}
