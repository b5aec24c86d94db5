// Test hooks of the rule engine (ordrules_test_hooks.h).
#include "ordrules_test_hooks.h"

#include <string.h>

#include "ordrules_internal.h"
#include "ordrules_shortcuts.h"

// Passes calls from C tests on to the engine, whose global state outlives a test until the reset
// clears it.
extern "C" void ordrules_test_reset(void) {
  reset_rule_tables();
  reset_log();
  memset(ordrules_string_buffer, 0, sizeof ordrules_string_buffer);
  ordrules_string_buffer_used_bytes = 0;
  // Disarms a countdown left pending, which could otherwise fail an allocation of the next test.
  fail_allocation_after(0);
  set_shortcuts(true);
}

extern "C" int ordrules_test_log_block_size(void) { return log_block_size(); }
extern "C" int ordrules_test_log_free_room(void) { return log_free_room(); }
extern "C" void ordrules_test_log_block_limit(int bytes) { limit_log_block(static_cast<size_t>(bytes)); }
extern "C" void ordrules_test_fail_allocation(int nth) { fail_allocation_after(nth); }
// Rules already defined keep their maps and plain runs, so switch off before adding the rules to
// compare.
extern "C" void ordrules_test_shortcuts(int on) { set_shortcuts(on != 0); }
