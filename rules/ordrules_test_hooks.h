// Test hooks of the rule engine, for its unit tests and its fuzz target
// only: the library ordrules_test_hooks, which the runtime does not link.
#ifndef ORDRULES_TEST_HOOKS_H
#define ORDRULES_TEST_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

// Releases every table, rule and the log block and puts every global back to
// its state at program load, the shortcuts on.
void ordrules_test_reset(void);
// Size of the log block and the free room that the engine has counted in it.
int ordrules_test_log_block_size(void);
int ordrules_test_log_free_room(void);
// Lets the log block grow to bytes at most (1024 times a power of two, up to
// 2^30, the size at program load and after ordrules_test_reset): a text that
// needs a larger block is dropped, as when the block cannot be grown.
void ordrules_test_log_block_limit(int bytes);
// Makes the nth engine allocation from now fail (1 = the next one); 0 stops it.
void ordrules_test_fail_allocation(int nth);
// While off (0), rules added from then on take no shortcut and the rewriting
// takes none (ordrules_shortcuts.h), so that regexec and the template
// expander do all the work at every position; on (1) at program load and
// after ordrules_test_reset.
void ordrules_test_shortcuts(int on);

#ifdef __cplusplus
}
#endif

#endif
