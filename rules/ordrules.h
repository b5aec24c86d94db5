// The sort and merge rewriting-rule engine: what the Lisp runtime publishes
// of it through the foreign-function interface (module ordrulei). The engine
// is built with hidden visibility; these names alone keep the default one,
// so that the runtime, which exports its symbols, exports nothing else of it.
#ifndef ORDRULES_H
#define ORDRULES_H

// A name of the engine that the runtime exports.
#define ORDRULES_PUBLISHED __attribute__((visibility("default")))

// Results of add_sort_rule and add_merge_rule besides 0 (added), -1 (run
// out of range) and the regex library's codes (all positive): nothing is
// added for a ruletype outside 0 (automatic) to 4 (char), or for a left or
// right side that is a null pointer.
#define RULE_TYPE_INVALID (-2)
#define RULE_SIDE_MISSING (-3)

#ifdef __cplusplus
extern "C" {
#endif

// Text of the last generated key, NUL-terminated, and its length.
ORDRULES_PUBLISHED extern char ordrules_string_buffer[1024];
ORDRULES_PUBLISHED extern int ordrules_string_buffer_used_bytes;

// Trace switch: while non-zero the engine writes its "Mappings: " lines.
ORDRULES_PUBLISHED extern int ordrules_msg_logging;

// The log text (null until the first line) and its length in bytes. The
// Lisp side may lower the length; the engine takes a value below 0 as 0, and
// one above the length it last wrote itself as that length.
ORDRULES_PUBLISHED extern char *ordrules_msg_buffer;
ORDRULES_PUBLISHED extern int ordrules_msg_buffer_ptr;

ORDRULES_PUBLISHED int initialize(int tables);
ORDRULES_PUBLISHED int add_sort_rule(int run, const char *left, const char *right, int again,
                                     int ruletype);
ORDRULES_PUBLISHED int add_merge_rule(const char *left, const char *right, int again, int ruletype);
// A null key is taken as the empty key.
ORDRULES_PUBLISHED char *gen_sortkey(const char *key, int run);
ORDRULES_PUBLISHED char *gen_mergekey(const char *key);

#ifdef __cplusplus
}
#endif

#endif
