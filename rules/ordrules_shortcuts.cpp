// Speed code of the rule engine, its part at rule definition: the maps,
// plain runs and literal templates of regexp rules, and the byte codes and
// second-byte indexes of a table. ordrules_shortcuts.h states what each of
// them promises.
#include "ordrules_shortcuts.h"

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

bool shortcuts_enabled = true;

void set_shortcuts(bool on) { shortcuts_enabled = on; }

namespace {

void add_to_map(unsigned char *map, unsigned char c) { map[c / 8] |= 1u << (c % 8); }

// regcomp's map of the bytes that can begin a match rules a byte out only
// where it is accurate and the pattern cannot match the empty text.
void fill_first_byte_map(Rule *rule) {
  const regex_t *compiled = rule->compiled;
  const bool usable = shortcuts_enabled && compiled->fastmap && compiled->fastmap_accurate &&
                      !compiled->can_be_null;
  for (int c = 0; c < 256; ++c)
    if (!usable || compiled->fastmap[c]) add_to_map(rule->shortcuts.first_bytes, static_cast<unsigned char>(c));
}

// Bytes that are special in an extended pattern outside brackets.
const char PATTERN_SPECIALS[] = ".[]()*+?{}|^$\\";

// The POSIX classes of a bracket expression, each with the test of the C
// library that the regex library applies to every byte to build it.
struct CharClass {
  const char *name;
  int (*test)(int);
};
const CharClass CHAR_CLASSES[] = {
    {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
    {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
    {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
};

const CharClass *find_class(const char *name, size_t len) {
  for (const CharClass &c : CHAR_CLASSES)
    if (strlen(c.name) == len && memcmp(c.name, name, len) == 0) return &c;
  return nullptr;
}

// Reads the atom of a plain run at p into set: a byte that is not special,
// a special byte behind a backslash, or a bracket expression of single
// bytes and POSIX classes. Returns the byte behind it, or null for anything
// else: a range, a negation, a collating element, a backslash in brackets,
// "\w" and the like are left to the library.
const char *read_run_atom(const char *p, unsigned char *set) {
  memset(set, 0, BYTE_MAP_SIZE);
  if (*p == '[') {
    ++p;
    if (*p == '^') return nullptr;
    for (bool first = true; *p != ']' || first; first = false) {  // a first ']' is a byte
      if (*p == '\0' || *p == '-' || *p == '\\') return nullptr;
      if (*p == '[') {
        if (p[1] != ':') return nullptr;  // "[." or "[=", or a lone '['
        const char *name = p + 2;
        const char *close = strstr(name, ":]");
        const CharClass *cls = close ? find_class(name, static_cast<size_t>(close - name)) : nullptr;
        if (!cls) return nullptr;
        for (int c = 0; c < 256; ++c)
          if (cls->test(c)) add_to_map(set, static_cast<unsigned char>(c));
        p = close + 2;
        continue;
      }
      add_to_map(set, static_cast<unsigned char>(*p++));
    }
    set[0] &= static_cast<unsigned char>(~1u);  // no text holds a NUL ("[:cntrl:]" names it)
    return p + 1;
  }
  if (*p == '\\') {
    if (p[1] == '\0' || !strchr(PATTERN_SPECIALS, p[1])) return nullptr;
    add_to_map(set, static_cast<unsigned char>(p[1]));
    return p + 2;
  }
  if (*p == '\0' || strchr(PATTERN_SPECIALS, *p)) return nullptr;
  add_to_map(set, static_cast<unsigned char>(*p));
  return p + 1;
}

// Recognizes a left side that is a plain run (see BYTE_RUN_NONE); anything
// else stays with the library. Only where a byte is a character: in a
// multibyte locale the library matches characters.
void recognize_byte_run(Rule *rule, const char *left) {
  if (!shortcuts_enabled || MB_CUR_MAX != 1) return;
  unsigned char set[BYTE_MAP_SIZE], second[BYTE_MAP_SIZE];
  const char *p = left;
  if (*p == '^') ++p;
  if (!(p = read_run_atom(p, set))) return;
  if (*p == '+') {
    ++p;
  } else if (strncmp(p, "{1,}", 4) == 0) {
    p += 4;
  } else {  // "XX*"
    const char *q = read_run_atom(p, second);
    if (!q || *q != '*' || memcmp(set, second, sizeof set) != 0) return;
    p = q + 1;
  }
  unsigned char kind = BYTE_RUN;
  if (*p == '$') {
    kind = BYTE_RUN_TO_END;
    ++p;
  }
  if (*p != '\0') return;
  rule->shortcuts.byte_run = kind;
  memcpy(rule->shortcuts.run_bytes, set, sizeof set);
}

// The code of a byte that is written as r.
unsigned short written_as(char r) {
  return static_cast<unsigned short>(BYTE_KEEP | static_cast<unsigned char>(r));
}

// The code of a byte whose bucket begins with rule (see Byte codes).
unsigned short decided_code(const Rule *rule) {
  if (rule->kind == RULE_CHAR) return written_as(rule->replacement);
  if (rule->kind == RULE_STRING && rule->left_len == 1) {
    if (rule->right_len == 0) return 0;  // dropped
    if (rule->right_len == 1) return written_as(rule->right[0]);
  }
  return BYTE_RULES;
}

// Whether rule may match a text whose second byte is d: a string rule of
// two bytes or more only when its second byte is d; any other rule always
// (a char rule matches every text, a regexp rule is tried and traced at
// every position).
bool may_match_with_second(const Rule *rule, unsigned char d) {
  return (rule->kind & RULE_KIND_MASK) != RULE_STRING || rule->left_len < 2 ||
         static_cast<unsigned char>(rule->left[1]) == d;
}

void index_rule(RuleBucket &b, Rule *rule) {
  for (int d = 0; d < 256; ++d)
    if (!b.by_second_byte[d] && may_match_with_second(rule, static_cast<unsigned char>(d)))
      b.by_second_byte[d] = rule;
}

// Keeps the second-byte index of a byte's bucket up to date for the rule
// just appended to it; builds the index when the bucket gets its second
// rule. Without memory for it the bucket simply has no index.
void index_second_byte(RuleBucket &b, Rule *rule) {
  if (b.by_second_byte) {
    index_rule(b, rule);
    return;
  }
  if (b.first == b.last) return;  // one rule is tried at once
  b.by_second_byte = static_cast<Rule **>(calloc(256, sizeof(Rule *)));
  if (!b.by_second_byte) return;
  for (Rule *r = b.first; r; r = r->next) index_rule(b, r);
}

}  // namespace

void prepare_regexp_shortcuts(Rule *rule, const char *left) {
  fill_first_byte_map(rule);
  recognize_byte_run(rule, left);
  const size_t right_size = strlen(rule->right);
  rule->shortcuts.literal_template_len =
      !shortcuts_enabled || strpbrk(rule->right, "&\\") || right_size > INT_MAX ? -1
                                                                                 : static_cast<int>(right_size);
}

void note_rule_shortcuts(RuleTable *table, Rule *rule, int bucket) {
  if (!(table->byte_code[0] & BYTE_RULES)) {  // the table's first rule: every byte copied
    for (int c = 1; c < 256; ++c) table->byte_code[c] = written_as(static_cast<char>(c));
    table->byte_code[0] = BYTE_RULES;  // the translation loop stops at the NUL
  }
  if (bucket == CATCH_ALL) {
    // A byte whose bucket holds a rule is decided by it or tries every rule
    // already; the others may now meet this rule.
    for (int c = 1; c < 256; ++c)
      if (!table->buckets[c].first && may_begin_with(*rule, static_cast<unsigned char>(c)))
        table->byte_code[c] = BYTE_RULES;
  } else {
    RuleBucket &b = table->buckets[bucket];
    if ((rule->kind & RULE_KIND_MASK) == RULE_CHAR && rule->replacement == '\0') table->writes_nul = 1;
    // The first rule of a byte's bucket decides the byte's code; a later
    // rule changes it only where the first one is tried and may fail, and
    // then the code is BYTE_RULES already.
    if (b.first == rule && bucket != 0) table->byte_code[bucket] = decided_code(rule);
    index_second_byte(b, rule);
  }
}

void forget_table_shortcuts(RuleTable *table) {
  for (RuleBucket &bucket : table->buckets) {
    free(bucket.by_second_byte);
    bucket.by_second_byte = nullptr;
  }
  memset(table->byte_code, 0, sizeof table->byte_code);
  table->writes_nul = 0;
}
