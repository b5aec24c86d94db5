// The rule engine's own view of its state: rule records, rule tables, the
// log appends and the rewriting loop, shared by the engine and its tests.
#ifndef ORDRULES_INTERNAL_H
#define ORDRULES_INTERNAL_H

#include <regex.h>
#include <stddef.h>

#include "ordrules.h"

#ifdef __cplusplus
extern "C" {
#endif

// Size of ordrules_string_buffer: the longest key with its NUL.
#define OUTPUT_BUFFER_SIZE 1024

// Kind codes of a rule. The low seven bits hold one of the three kinds, the
// top bit marks the again option.
#define RULE_CHAR 1
#define RULE_STRING 2
#define RULE_REGEXP 4
#define RULE_AGAIN 0x80
#define RULE_KIND_MASK 0x7f

// Bucket of the regexp rules that are tried at every position, after the
// rules filed under the byte there. Buckets 0 to 255 are byte values.
#define CATCH_ALL 256
#define RULE_BUCKETS 257

// Number of match registers handed to the template expander: the whole
// match and groups 1 to 9.
#define MATCH_REGISTERS 10

// Result of add_sort_rule, add_merge_rule and add_rule for a ruletype
// outside 0 (automatic) to 4 (char): nothing is added. Distinct from -1 (run
// out of range) and from every code of the regex library (all positive).
#define RULE_TYPE_INVALID (-2)

// Again re-scans nest at most this deep. An again rule that matches at this
// depth is applied like a rule without the option: its replacement stands
// as written and the scan goes on behind the match.
#define AGAIN_DEPTH_MAX 32

// Bytes in a map of the bytes at which a regexp rule's match can begin: one
// bit for each byte value.
#define FIRST_BYTE_MAP_SIZE (256 / 8)

// One rule. The fields of the three kinds share storage position by position.
typedef struct Rule {
  unsigned char kind;  // RULE_CHAR, RULE_STRING or RULE_REGEXP, maybe | RULE_AGAIN
  union {
    char replacement;  // char rule: the byte written for the bucket's byte
    char *left;        // string rule: own copy of the left side
    regex_t *compiled; // regexp rule: own compiled pattern
  };
  union {
    int left_len;            // string rule: bytes in left, without the NUL
    char *anchored_pattern;  // regexp rule: "^" and the left side, as compiled
  };
  char *right;  // string rule: own copy of the right side; regexp rule: template
  union {
    int right_len;           // string rule: bytes in right, without the NUL
    unsigned char extended;  // regexp rule: 1 for eregexp or automatic, 0 for bregexp
  };
  struct Rule *next;  // next rule of the same bucket, null for the last
  // Regexp rule: bit c (byte c / 8, bit c % 8) is set when a match tried at a
  // position whose byte is c may succeed; a clear bit means regexec surely
  // fails there. Every bit is set for a pattern that can match the empty
  // text, or whose match may begin behind the position.
  unsigned char first_bytes[FIRST_BYTE_MAP_SIZE];
  // Regexp rule whose left side is one run of bytes of a set (see
  // BYTE_RUN_...): the rule matches without regexec, as regexec would.
  unsigned char byte_run;                      // BYTE_RUN_NONE for any other
  unsigned char run_bytes[FIRST_BYTE_MAP_SIZE];  // the set, a map like first_bytes
  // Regexp rule: the length of its template when the template holds neither
  // "&" nor a backslash and so expands to itself; -1 otherwise.
  int literal_template_len;
} Rule;

// Kinds of Rule.byte_run: the left side is not a plain run; it is "X+" or
// "^X+", or "X+$" or "^X+$", where X is one byte (written as itself or, for
// a byte special in patterns, behind a backslash) or a bracket expression of
// single bytes without ranges, classes or negation.
#define BYTE_RUN_NONE 0
#define BYTE_RUN 1
#define BYTE_RUN_TO_END 2

typedef struct RuleBucket {
  Rule *first;  // null while the bucket is empty
  Rule *last;   // meaningful only while first is not null
  // A byte's bucket of two rules or more: for each byte d, the first rule
  // that may match a text whose second byte is d, or null when none can.
  // The rules before it are string rules of two bytes or more with another
  // second byte, which match nothing there and write no trace line. Null
  // while there is no such index (the rules are then tried from first).
  struct Rule **by_second_byte;
} RuleBucket;

typedef struct RuleTable {
  RuleBucket buckets[RULE_BUCKETS];
  // What the rewriting does at a byte c while no trace is written, kept up
  // to date as rules are added. Without BYTE_RULES, c is written as c ^ the
  // low eight bits, without a look at the rules: that is c itself where no
  // rule can apply, and the replacement where the first rule of c's bucket
  // is a char rule without the again option (it always matches first). With
  // BYTE_RULES the rules of the bucket and of CATCH_ALL are tried. A table
  // filled with zero bytes holds no rule and copies every byte.
  unsigned short byte_code[256];
  // Non-zero once a char rule with the NUL byte as its replacement is in the
  // table; without one the output holds no NUL before its end.
  unsigned char writes_nul;
} RuleTable;

#define BYTE_RULES 0x100

// The sort tables (element run for sort pass run; null before the first
// initialization) and the merge table.
extern RuleTable *SortRules;
extern RuleTable MergeRules;

// Log appends: a text without its NUL, one byte (a NUL appends nothing), an
// int in decimal. They never look at ordrules_msg_logging. A text that the
// log block cannot grow for is dropped.
void logs(const char *text);
void logc(int c);
void logi(int value);

// Adds a rule to table; run is shown in the trace line (-1: merge table).
// Returns 0, RULE_TYPE_INVALID, REG_ESPACE when memory runs out, or the regex
// library's code for a left side that does not compile.
int add_rule(RuleTable *table, const char *left, const char *right, int again,
             int ruletype, int run);

// Rewrites source with table into destination, which has room bytes (the
// text is cut so that it and its NUL fit). Returns the length of the text in
// ordrules_string_buffer, also stored in ordrules_string_buffer_used_bytes.
int apply_rules(RuleTable *table, const char *source, char *destination, unsigned room);

// Test hooks.
// Releases every table, rule and the log block and puts every global back to
// its state at program load.
void ordrules_test_reset(void);
// Size of the log block and the free room that the engine has counted in it.
int ordrules_test_log_block_size(void);
int ordrules_test_log_free_room(void);
// Makes the nth engine allocation from now fail (1 = the next one); 0 stops it.
void ordrules_test_fail_allocation(int nth);
// While off (0), regexp rules added from now on take no shortcut: a
// first-byte map with every byte set, no plain byte run and no literal
// template, so that regexec and the template expander do all the work at
// every position; on (1) at program load and after ordrules_test_reset.
void ordrules_test_regexp_shortcuts(int on);

#ifdef __cplusplus
}
#endif

#endif
