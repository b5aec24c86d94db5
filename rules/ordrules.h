// The sort and merge rewriting-rule engine: what the Lisp runtime publishes
// of it through the foreign-function interface (module ordrulei).
#ifndef ORDRULES_H
#define ORDRULES_H

#ifdef __cplusplus
extern "C" {
#endif

// Text of the last generated key, NUL-terminated, and its length.
extern char ordrules_string_buffer[1024];
extern int ordrules_string_buffer_used_bytes;

// Trace switch: while non-zero the engine writes its "Mappings: " lines.
extern int ordrules_msg_logging;

// The log text (null until the first line) and its length in bytes.
extern char *ordrules_msg_buffer;
extern int ordrules_msg_buffer_ptr;

int initialize(int tables);
int add_sort_rule(int run, const char *left, const char *right, int again, int ruletype);
int add_merge_rule(const char *left, const char *right, int again, int ruletype);
char *gen_sortkey(const char *key, int run);
char *gen_mergekey(const char *key);

#ifdef __cplusplus
}
#endif

#endif
