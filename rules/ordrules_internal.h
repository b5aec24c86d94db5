// The rule engine's own view of its state: rule records, rule tables, the
// output writer, the log appends, allocation and the rewriting loop, shared
// by the engine's sources, its test hooks and its benchmarks. Nothing here
// is visible outside the engine (see ordrules.h).
#ifndef ORDRULES_INTERNAL_H
#define ORDRULES_INTERNAL_H

#include <regex.h>
#include <stddef.h>
#include <string.h>

#include "ordrules.h"
#include "rxsub.h"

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

// Again re-scans that may begin one after the other at one output position.
// An again rule that matches there once more is applied like a rule without
// the option: its replacement stands as written and the scan goes on behind
// the match. A re-scan at a later position starts the count afresh, so a
// key may re-scan at every position of its output. (The fuzz build also
// defines AGAIN_RESCANS_PER_KEY, a bound on the re-scans of one key in all,
// see fuzz/CMakeLists.txt; nothing else does.)
#define AGAIN_RESCANS_AT_ONE_MARK 16

// The longest re-scan text of an again match, its replacement followed by
// the rest of the text behind the match, that is rewritten as it is: a
// longer one is cut to its first RESCAN_TEXT_MAX bytes, and so is the
// expansion of the replacement. (The re-scan text of a rule whose
// replacement holds its own match can grow without end.) The fuzz build
// sets a smaller bound (fuzz/CMakeLists.txt).
#ifndef RESCAN_TEXT_MAX
#define RESCAN_TEXT_MAX (16 * 1024)
#endif

// Bytes in a map of byte values: one bit for each, bit c in byte c / 8.
#define BYTE_MAP_SIZE (256 / 8)

// What the speed code (ordrules_shortcuts.h, which states what each field
// promises) keeps of a regexp rule.
typedef struct RegexpShortcuts {
  unsigned char first_bytes[BYTE_MAP_SIZE];  // bytes at which a match may begin
  unsigned char byte_run;                    // BYTE_RUN_NONE, BYTE_RUN or BYTE_RUN_TO_END
  unsigned char run_bytes[BYTE_MAP_SIZE];    // the bytes of a plain run
  int literal_template_len;                  // -1 unless the template is its own expansion
} RegexpShortcuts;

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
  // A regexp rule filed under the byte that its left side escapes, whose
  // matches may also begin with another byte, stands in CATCH_ALL too, as a
  // second record that shares the texts and the pattern of the first. In
  // that record: the escaped byte, where the bucket's pass has tried the
  // rule, so that the catch-all pass passes over it. -1 in every other record.
  short passed_over_at;
  // Regexp rule: 1 when its left side holds a bar, whose alternatives the
  // leading caret may not anchor, so that regexec may find a match behind
  // the position (no match there).
  unsigned char has_alternative;
  RegexpShortcuts shortcuts;  // regexp rule only
} Rule;

typedef struct RuleBucket {
  Rule *first;  // null while the bucket is empty
  Rule *last;   // meaningful only while first is not null
  struct Rule **by_second_byte;  // speed code: the second-byte index, or null
} RuleBucket;

typedef struct RuleTable {
  RuleBucket buckets[RULE_BUCKETS];
  // Speed code: what the rewriting does at each byte while no trace is
  // written, and whether a rule writes a NUL byte (ordrules_shortcuts.h).
  // A table filled with zero bytes holds no rule and copies every byte.
  unsigned short byte_code[256];
  unsigned char writes_nul;
} RuleTable;

// The sort tables (element run for sort pass run; null before the first
// initialization) and the merge table.
extern "C" RuleTable *SortRules;
extern "C" RuleTable MergeRules;

// The one writer of an output area: it knows the last byte of the area,
// which is kept for the NUL, and cuts whatever would pass it.
struct Output {
  char *pos;    // where the next byte goes
  char *limit;  // the last byte of the area, kept for the NUL

  // Every byte but the NUL's is written: nothing more fits.
  bool full() const { return pos == limit; }
  size_t room() const { return static_cast<size_t>(limit - pos) + 1; }  // NUL included

  void put(char c) {
    if (pos < limit) *pos++ = c;
  }
  void put(const char *s, size_t n) {
    size_t fits = static_cast<size_t>(limit - pos);
    if (n > fits) n = fits;
    if (n <= 8) {  // most replacements: cheaper than a call of memcpy
      for (size_t i = 0; i < n; ++i) pos[i] = s[i];
    } else {
      memcpy(pos, s, n);
    }
    pos += n;
  }
  // Copies a NUL-terminated text, reading no more of it than fits.
  void put_text(const char *s) { put(s, strnlen(s, static_cast<size_t>(limit - pos))); }
  // Writes the expansion of a template, cut where the area ends.
  void put_expansion(const char *tmpl, const regmatch_t *registers, const char *source) {
    pos += rxsub_cut(tmpl, registers, source, pos, room());
  }
  void end() { *pos = '\0'; }
};

extern "C" {

// Log appends: a text without its NUL, one byte (a NUL appends nothing), an
// int in decimal. They never look at ordrules_msg_logging. A text that the
// log block cannot grow for is dropped.
void logs(const char *text);
void logc(int c);
void logi(int value);

// Adds a rule to table; run is shown in the trace line (-1: merge table).
// Returns 0, RULE_TYPE_INVALID, RULE_SIDE_MISSING, REG_ESPACE when memory
// runs out, or the regex library's code for a left side that does not
// compile.
int add_rule(RuleTable *table, const char *left, const char *right, int again,
             int ruletype, int run);

// Rewrites source with table into destination, which has room bytes (the
// text is cut so that it and its NUL fit). Returns the length of the text in
// ordrules_string_buffer, also stored in ordrules_string_buffer_used_bytes.
int apply_rules(RuleTable *table, const char *source, char *destination, unsigned room);

}  // extern "C"

// Allocation of everything the engine keeps. ordrules_test_fail_allocation
// makes one of these fail (fail_allocation_after).
void *engine_malloc(size_t n);
void *engine_calloc(size_t count, size_t n);
void *engine_realloc(void *p, size_t n);
// A fresh copy of the n bytes at s with a NUL behind them, or null.
char *copy_text(const char *s, size_t n);

// The engine's state back as at program load, and views of it, for the
// test hooks (ordrules_test_hooks.h).
void fail_allocation_after(int nth);  // 0: no allocation fails
void reset_rule_tables();             // no sort tables, an empty merge table
void reset_log();                     // no log block, its first size, its largest size
void limit_log_block(size_t bytes);   // the largest size, 1024 times a power of two
int log_block_size();
int log_free_room();

#endif
