// The sort and merge rewriting-rule engine: its rule tables, the definition
// of rules and the generation of sort and merge keys. The log is in
// ordrules_log.cpp, the rewriting loop in ordrules_rewrite.cpp and the speed
// code in ordrules_shortcuts.cpp.
#include "ordrules_internal.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_locale.h"
#include "ordrules_shortcuts.h"

// ===========================================================================
// Allocation
// ===========================================================================

// Countdown of fail_allocation_after: the allocation that brings it from 1
// to 0 fails.
static int fail_countdown = 0;

static bool allocation_fails() { return fail_countdown > 0 && --fail_countdown == 0; }

void fail_allocation_after(int nth) { fail_countdown = nth; }

void *engine_malloc(size_t n) { return allocation_fails() ? nullptr : malloc(n); }
void *engine_calloc(size_t count, size_t n) { return allocation_fails() ? nullptr : calloc(count, n); }
void *engine_realloc(void *p, size_t n) { return allocation_fails() ? nullptr : realloc(p, n); }

char *copy_text(const char *s, size_t n) {
  char *copy = static_cast<char *>(engine_malloc(n + 1));
  if (copy) {
    memcpy(copy, s, n);
    copy[n] = '\0';
  }
  return copy;
}

// ===========================================================================
// Rule tables
// ===========================================================================

extern "C" {
RuleTable *SortRules = nullptr;
RuleTable MergeRules = {};
}

static int ordrules_sort_rule_tables = 0;  // number of tables in SortRules

// Number of sort tables made by an implicit initialization.
#define IMPLICIT_SORT_TABLES 8

// Releases a rule record with what it owns; the catch-all record of a rule
// filed under its escaped byte owns nothing but itself.
static void free_rule(Rule *rule) {
  if (rule->passed_over_at < 0) {
    switch (rule->kind & RULE_KIND_MASK) {
      case RULE_STRING:
        free(rule->left);
        free(rule->right);
        break;
      case RULE_REGEXP:
        regfree(rule->compiled);
        free(rule->compiled);
        free(rule->anchored_pattern);
        free(rule->right);
        break;
      default:
        break;
    }
  }
  free(rule);
}

static void free_table_rules(RuleTable *table) {
  for (RuleBucket &bucket : table->buckets) {
    Rule *rule = bucket.first;
    while (rule) {
      Rule *next = rule->next;
      free_rule(rule);
      rule = next;
    }
    bucket.first = bucket.last = nullptr;
  }
  forget_table_shortcuts(table);
}

// Releases the sort tables with every rule in them.
static void free_sort_tables() {
  if (!SortRules) return;
  for (int i = 0; i < ordrules_sort_rule_tables; ++i) free_table_rules(&SortRules[i]);
  free(SortRules);
  SortRules = nullptr;
}

void reset_rule_tables() {
  free_sort_tables();
  ordrules_sort_rule_tables = 0;
  free_table_rules(&MergeRules);
}

extern "C" int initialize(int tables) {
  if (SortRules) {
    logs("ORDRULES: Removing old Sort-Tables!\n");
    free_sort_tables();
  }
  if (tables < 0) tables = 0;
  ordrules_sort_rule_tables = tables;
  // At least one element, so that an array of no tables is still an array.
  SortRules = static_cast<RuleTable *>(
      engine_calloc(tables > 0 ? static_cast<size_t>(tables) : 1, sizeof(RuleTable)));
  if (!SortRules) {
    fprintf(stderr, "ordrules: malloc() of %d SortTables failed!\n", tables);
    exit(1);
  }
  logs("ORDRULES: Initializing ");
  logi(tables);
  logs(" Sort Tables.\n");
  return tables;
}

static void implicit_initialization() {
  logs("ORDRULES: Performing implicit initialization.\n");
  initialize(IMPLICIT_SORT_TABLES);
}

// ===========================================================================
// Rule definition
// ===========================================================================

// Size of the buffer for a regex library error text.
#define REGEX_ERROR_TEXT_SIZE 128

// 1 when text shows a sign of regexp syntax: one of "[]().*+$^?&", or a
// backslash before a digit. A backslash escapes the byte behind it.
static int is_regexp(const char *text) {
  for (const char *p = text; *p; ++p) {
    if (*p == '\\') {
      if (p[1] >= '0' && p[1] <= '9') return 1;
      if (p[1] == '\0') return 0;
      ++p;
      continue;
    }
    if (strchr("[]().*+$^?&", *p)) return 1;
  }
  return 0;
}

static bool is_one_byte(const char *text) { return text[0] != '\0' && text[1] == '\0'; }

// The kind code of an automatic rule.
static int get_ruletype(const char *left, const char *right) {
  if (is_regexp(left) || is_regexp(right)) return RULE_REGEXP;
  if (is_one_byte(left) && is_one_byte(right)) return RULE_CHAR;
  return RULE_STRING;
}

// 1 when both sides are one byte long, else 2: the char test of get_ruletype
// on its own. Nothing calls it.
[[maybe_unused]] static int is_CHR_RULE(const char *left, const char *right) {
  return is_one_byte(left) && is_one_byte(right) ? 1 : 2;
}

// The only byte with which a match of a compiled pattern can begin, or -1
// when it can begin with more than one byte, or be empty. Read from the
// first-byte map that regcomp builds.
static int only_first_byte(const regex_t *compiled) {
  if (!compiled->fastmap || !compiled->fastmap_accurate || compiled->can_be_null) return -1;
  int found = -1;
  for (int c = 0; c < 256; ++c) {
    if (!compiled->fastmap[c]) continue;
    if (found >= 0) return -1;
    found = c;
  }
  return found;
}

// Fills a regexp rule: compiles "^" and left, copies the template, and
// chooses its bucket: the escaped byte for a left side that begins with a
// backslash, CATCH_ALL for every other. Returns 0, or a code; on a code
// nothing stays allocated.
static int make_regexp_rule(Rule *rule, const char *left, const char *right, int *bucket) {
  size_t left_size = strlen(left);
  char *anchored = static_cast<char *>(engine_malloc(left_size + 2));
  regex_t *compiled = static_cast<regex_t *>(engine_malloc(sizeof(regex_t)));
  char *right_copy = copy_text(right, strlen(right));
  if (!anchored || !compiled || !right_copy) {
    free(anchored);
    free(compiled);
    free(right_copy);
    return REG_ESPACE;
  }
  anchored[0] = '^';
  memcpy(anchored + 1, left, left_size + 1);
  CLocaleSwitch in_c(true);
  int code = regcomp(compiled, anchored, REG_EXTENDED);
  if (code != 0) {
    char message[REGEX_ERROR_TEXT_SIZE];
    regerror(code, compiled, message, sizeof message);
    if (ordrules_msg_logging) {
      logs("Regular Expression Error: ");
      logs(message);
      logs("\n");
    }
    free(anchored);
    free(compiled);
    free(right_copy);
    return code;
  }
  rule->compiled = compiled;
  rule->anchored_pattern = anchored;
  rule->right = right_copy;
  rule->has_alternative = strchr(left, '|') != nullptr;
  prepare_regexp_shortcuts(rule, left);
  *bucket = left[0] == '\\' ? static_cast<unsigned char>(left[1]) : CATCH_ALL;
  return 0;
}

// Appends rule to a bucket of table: as its first rule when it is empty,
// else behind its last.
static void append_rule(RuleTable *table, Rule *rule, int bucket) {
  RuleBucket &b = table->buckets[bucket];
  if (b.first)
    b.last->next = rule;
  else
    b.first = rule;
  b.last = rule;
  rule->next = nullptr;
  note_rule_shortcuts(table, rule, bucket);
}

// Writes "`left' `right' :", the two sides of a rule in a trace line.
static void log_sides(const char *left, const char *right) {
  logs("`");
  logs(left);
  logs("' `");
  logs(right);
  logs("' :");
}

static void log_add_line(const RuleTable *table, const Rule *rule, const char *left, int run) {
  logs("Mappings: add (");
  logs(table == &MergeRules ? "merge" : "sort");
  logs("-rule ");
  switch (rule->kind & RULE_KIND_MASK) {
    case RULE_CHAR: {
      const char sides[2][2] = {{left[0], '\0'}, {rule->replacement, '\0'}};
      log_sides(sides[0], sides[1]);
      logs("char");
      break;
    }
    case RULE_STRING:
      log_sides(rule->left, rule->right);
      logs("string");
      break;
    case RULE_REGEXP:
      log_sides(rule->anchored_pattern, rule->right);
      logc(rule->extended == 1 ? 'e' : 'b');
      logs("regexp");
      break;
  }
  if (run != -1) {
    logs(" :run ");
    logi(run);
  }
  if (rule->kind & RULE_AGAIN) logs(" :again");
  logs(").\n");
}

extern "C" int add_rule(RuleTable *table, const char *left, const char *right, int again,
                        int ruletype, int run) {
  if (ruletype < 0 || ruletype > 4) return RULE_TYPE_INVALID;
  if (!left || !right) return RULE_SIDE_MISSING;
  int kind;
  switch (ruletype) {
    case 0: kind = get_ruletype(left, right); break;
    case 1: kind = RULE_STRING; break;
    case 4: kind = RULE_CHAR; break;
    default: kind = RULE_REGEXP; break;  // 2 and 3
  }
  Rule *rule = static_cast<Rule *>(engine_malloc(sizeof(Rule)));
  if (!rule) return REG_ESPACE;
  memset(rule, 0, sizeof *rule);
  rule->kind = static_cast<unsigned char>(kind);
  rule->passed_over_at = -1;
  int bucket = static_cast<unsigned char>(left[0]);
  if (kind == RULE_CHAR) {
    rule->replacement = right[0];
  } else if (kind == RULE_STRING) {
    size_t left_size = strlen(left), right_size = strlen(right);
    if (left_size > INT_MAX || right_size > INT_MAX) {
      free(rule);
      return REG_ESPACE;
    }
    rule->left = copy_text(left, left_size);
    rule->right = copy_text(right, right_size);
    if (!rule->left || !rule->right) {
      free(rule->left);
      free(rule->right);
      free(rule);
      return REG_ESPACE;
    }
    rule->left_len = static_cast<int>(left_size);
    rule->right_len = static_cast<int>(right_size);
  } else {
    int code = make_regexp_rule(rule, left, right, &bucket);
    if (code != 0) {
      free(rule);
      return code;
    }
    rule->extended = ruletype == 2 ? 0 : 1;
  }
  if (again) rule->kind |= RULE_AGAIN;

  // A rule filed under its escaped byte whose matches may begin with
  // another byte is tried at every other byte too, in the catch-all pass.
  Rule *catch_all_record = nullptr;
  if (kind == RULE_REGEXP && bucket != CATCH_ALL && only_first_byte(rule->compiled) != bucket) {
    catch_all_record = static_cast<Rule *>(engine_malloc(sizeof(Rule)));
    if (!catch_all_record) {
      free_rule(rule);
      return REG_ESPACE;
    }
    *catch_all_record = *rule;
    catch_all_record->passed_over_at = static_cast<short>(bucket);
  }
  append_rule(table, rule, bucket);
  if (catch_all_record) append_rule(table, catch_all_record, CATCH_ALL);

  if (ordrules_msg_logging) log_add_line(table, rule, left, run);
  return 0;
}

extern "C" int add_sort_rule(int run, const char *left, const char *right, int again,
                             int ruletype) {
  if (!SortRules) implicit_initialization();
  if (run < 0 || run >= ordrules_sort_rule_tables) {
    logs("ORDRULES: add_sort_rule(): run is out of range.\n");
    return -1;
  }
  return add_rule(&SortRules[run], left, right, again, ruletype, run);
}

extern "C" int add_merge_rule(const char *left, const char *right, int again, int ruletype) {
  return add_rule(&MergeRules, left, right, again, ruletype, -1);
}

// ===========================================================================
// Key generation
// ===========================================================================

// A fresh copy of the text in the output buffer, or null when it cannot be
// allocated.
static char *copy_output() {
  return copy_text(ordrules_string_buffer, static_cast<size_t>(ordrules_string_buffer_used_bytes));
}

extern "C" char *gen_sortkey(const char *key, int run) {
  if (!key) key = "";
  if (!SortRules) implicit_initialization();
  if (run >= 0 && run < ordrules_sort_rule_tables) {
    apply_rules(&SortRules[run], key, ordrules_string_buffer, OUTPUT_BUFFER_SIZE);
  } else {
    // No table for this pass: the key stands as it is.
    Output out{ordrules_string_buffer, ordrules_string_buffer + OUTPUT_BUFFER_SIZE - 1};
    out.put_text(key);
    out.end();
    ordrules_string_buffer_used_bytes = static_cast<int>(out.pos - ordrules_string_buffer);
  }
  char *result = copy_output();
  if (ordrules_msg_logging) {
    logs("Mappings: (sort-mapping `");
    logs(key);
    logs("' :run ");
    logi(run);
    logs(") -> `");
    logs(ordrules_string_buffer);
    logs("'.\n\n");
  }
  return result;
}

extern "C" char *gen_mergekey(const char *key) {
  if (!key) key = "";
  apply_rules(&MergeRules, key, ordrules_string_buffer, OUTPUT_BUFFER_SIZE);
  char *result = copy_output();
  if (ordrules_msg_logging) {
    logs("Mappings: (merge-mapping `");
    logs(key);
    logs("') -> `");
    logs(ordrules_string_buffer);
    logs("'.\n\n");
  }
  return result;
}
