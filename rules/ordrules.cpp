// The sort and merge rewriting-rule engine: its log, its rule tables, the
// rewriting loop and the generation of sort and merge keys.
#include "ordrules_internal.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_locale.h"
#include "rxsub.h"

// ===========================================================================
// Allocation and the "C" locale
// ===========================================================================

namespace {

// Countdown of ordrules_test_fail_allocation: the allocation that brings it
// from 1 to 0 fails.
int fail_countdown = 0;

bool allocation_fails() { return fail_countdown > 0 && --fail_countdown == 0; }

void *engine_malloc(size_t n) { return allocation_fails() ? nullptr : malloc(n); }
void *engine_calloc(size_t count, size_t n) {
  return allocation_fails() ? nullptr : calloc(count, n);
}
void *engine_realloc(void *p, size_t n) { return allocation_fails() ? nullptr : realloc(p, n); }

char *copy_text(const char *s, size_t n) {
  char *copy = static_cast<char *>(engine_malloc(n + 1));
  if (copy) {
    memcpy(copy, s, n);
    copy[n] = '\0';
  }
  return copy;
}

}  // namespace

// ===========================================================================
// Log buffer
// ===========================================================================

extern "C" {
int ordrules_msg_logging = 0;
char *ordrules_msg_buffer = nullptr;
int ordrules_msg_buffer_ptr = 0;
}

// Size of the first log block; the block doubles from there.
#define LOG_FIRST_BLOCK 1024

static int ordrules_msg_buffer_len = LOG_FIRST_BLOCK;  // size of the block
static int ordrules_msg_buffer_avail = 0;  // free bytes counted behind the text and its NUL

// Makes room for n more bytes of text behind ordrules_msg_buffer_ptr.
// Allocates the first block (of the current size) when there is none, and
// doubles the block until the text, n bytes and a NUL fit. Returns false,
// leaving the log as it was, when the block cannot be allocated or grown or
// its size would pass INT_MAX.
static bool log_make_room(size_t n) {
  if (!ordrules_msg_buffer) {
    char *block = static_cast<char *>(engine_malloc(static_cast<size_t>(ordrules_msg_buffer_len)));
    if (!block) return false;
    block[0] = '\0';
    ordrules_msg_buffer = block;
    ordrules_msg_buffer_ptr = 0;
    ordrules_msg_buffer_avail = ordrules_msg_buffer_len - 1;
  }
  if (static_cast<size_t>(ordrules_msg_buffer_avail) >= n) return true;
  size_t need = static_cast<size_t>(ordrules_msg_buffer_ptr) + n + 1;
  size_t len = static_cast<size_t>(ordrules_msg_buffer_len);
  while (len < need) {
    if (len > INT_MAX / 2) return false;
    len *= 2;
  }
  char *block = static_cast<char *>(engine_realloc(ordrules_msg_buffer, len));
  if (!block) return false;
  ordrules_msg_buffer = block;
  ordrules_msg_buffer_len = static_cast<int>(len);
  ordrules_msg_buffer_avail = ordrules_msg_buffer_len - ordrules_msg_buffer_ptr - 1;
  return true;
}

extern "C" void logs(const char *text) {
  size_t n = strlen(text);
  if (!log_make_room(n)) return;  // the text is dropped
  memcpy(ordrules_msg_buffer + ordrules_msg_buffer_ptr, text, n + 1);
  ordrules_msg_buffer_ptr += static_cast<int>(n);
  ordrules_msg_buffer_avail -= static_cast<int>(n);
}

extern "C" void logc(int c) {
  char text[2] = {static_cast<char>(c), '\0'};
  logs(text);
}

extern "C" void logi(int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  logs(text);
}

// ===========================================================================
// Rule tables and rule definition
// ===========================================================================

extern "C" {
RuleTable *SortRules = nullptr;
RuleTable MergeRules = {};
}

static int ordrules_sort_rule_tables = 0;  // number of tables in SortRules

// Size of the buffer for a regex library error text.
#define REGEX_ERROR_TEXT_SIZE 128

// Number of sort tables made by an implicit initialization.
#define IMPLICIT_SORT_TABLES 8

static void free_rule(Rule *rule) {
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
    free(bucket.by_second_byte);
    bucket.by_second_byte = nullptr;
  }
  memset(table->byte_code, 0, sizeof table->byte_code);
  table->writes_nul = 0;
}

// Releases the sort tables with every rule in them.
static void free_sort_tables() {
  if (!SortRules) return;
  for (int i = 0; i < ordrules_sort_rule_tables; ++i) free_table_rules(&SortRules[i]);
  free(SortRules);
  SortRules = nullptr;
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

// While false, new regexp rules take no shortcut (ordrules_test_regexp_shortcuts).
static bool use_shortcuts = true;

// Fills the map of the bytes at which a match of the rule's pattern, tried
// there, may succeed. Read from regcomp's first-byte map, which holds the
// bytes that can begin a match: it rules out a byte only when it is
// accurate and the pattern cannot match the empty text. It speaks of where
// a match begins, and regexec searches the whole rest of the text, so it
// is used only while every match must begin at the position: that holds
// for the leading caret of the anchored pattern unless the left side has an
// alternative at its top level ("^a|b" finds a b further on). A left side
// with a bar anywhere keeps every bit set.
static void fill_first_byte_map(Rule *rule, const char *left) {
  const regex_t *compiled = rule->compiled;
  bool usable = use_shortcuts && compiled->fastmap && compiled->fastmap_accurate &&
                !compiled->can_be_null && !strchr(left, '|');
  for (int c = 0; c < 256; ++c) {
    if (!usable || compiled->fastmap[c]) rule->first_bytes[c / 8] |= 1u << (c % 8);
  }
}

static bool may_begin_with(const Rule *rule, unsigned char c) {
  return rule->first_bytes[c / 8] & (1u << (c % 8));
}

// Bytes that are special in an extended pattern outside brackets.
static const char PATTERN_SPECIALS[] = ".[]()*+?{}|^$\\";

static void add_to_map(unsigned char *map, unsigned char c) { map[c / 8] |= 1u << (c % 8); }

// Recognizes a left side that is a plain run of bytes of one set (see
// BYTE_RUN_NONE) and fills byte_run and run_bytes; anything else is left to
// regexec. Conservative: what it does not know stays with the library.
static void recognize_byte_run(Rule *rule, const char *left) {
  if (!use_shortcuts) return;
  unsigned char set[FIRST_BYTE_MAP_SIZE] = {};
  const char *p = left;
  if (*p == '^') ++p;
  if (*p == '[') {
    ++p;
    if (*p == '^') return;  // negation
    for (bool first = true; *p != ']' || first; first = false, ++p) {
      // '[' may open a class, '-' a range; a backslash is taken literally
      // inside brackets, but that is left to the library too.
      if (*p == '\0' || *p == '[' || *p == '-' || *p == '\\') return;
      add_to_map(set, static_cast<unsigned char>(*p));
    }
    ++p;
  } else if (*p == '\\') {
    if (p[1] == '\0' || !strchr(PATTERN_SPECIALS, p[1])) return;  // \w, \b and the like
    add_to_map(set, static_cast<unsigned char>(p[1]));
    p += 2;
  } else {
    if (*p == '\0' || strchr(PATTERN_SPECIALS, *p)) return;
    add_to_map(set, static_cast<unsigned char>(*p));
    ++p;
  }
  if (*p++ != '+') return;
  unsigned char kind = BYTE_RUN;
  if (*p == '$') {
    kind = BYTE_RUN_TO_END;
    ++p;
  }
  if (*p != '\0') return;
  rule->byte_run = kind;
  memcpy(rule->run_bytes, set, sizeof set);
}

// The only byte with which a match of a compiled pattern can begin, or -1
// when it can begin with more than one byte, or be empty. Read from the first
// byte map that regcomp builds.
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

// Fills a regexp rule: compiles "^" and left, copies the template. Returns 0
// and the bucket through bucket, or a code; on a code nothing stays allocated.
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
  int code;
  {
    CLocaleSwitch in_c(true);
    code = regcomp(compiled, anchored, REG_EXTENDED);
    if (code != 0) {
      char message[REGEX_ERROR_TEXT_SIZE];
      regerror(code, compiled, message, sizeof message);
      if (ordrules_msg_logging) {
        logs("Regular Expression Error: ");
        logs(message);
        logs("\n");
      }
    }
  }
  if (code != 0) {
    free(anchored);
    free(compiled);
    free(right_copy);
    return code;
  }
  rule->compiled = compiled;
  rule->anchored_pattern = anchored;
  rule->right = right_copy;
  fill_first_byte_map(rule, left);
  recognize_byte_run(rule, left);
  size_t right_size = strlen(right);
  rule->literal_template_len = !use_shortcuts || strpbrk(right, "&\\") || right_size > INT_MAX
                                   ? -1
                                   : static_cast<int>(right_size);
  // A left side that begins with a backslash goes into the bucket of the
  // escaped byte, provided every match begins with that byte (not so for
  // "\w", "\.?x" or "\.|b"); every other regexp rule is tried everywhere.
  *bucket = CATCH_ALL;
  if (left[0] == '\\' && left[1] != '\0' &&
      only_first_byte(compiled) == static_cast<unsigned char>(left[1]))
    *bucket = static_cast<unsigned char>(left[1]);
  return 0;
}

// Updates the byte codes of a table for a rule that goes into bucket; first
// tells whether it is the first rule there. The first rule of a byte's bucket
// decides the byte when it is a char rule; a later one is never tried.
static void note_byte_codes(RuleTable *table, const Rule *rule, int bucket, bool first) {
  if (bucket == CATCH_ALL) {
    // A byte whose bucket holds a rule is decided by it or tries every rule
    // already; the others may now meet this rule.
    for (int c = 0; c < 256; ++c)
      if (!table->buckets[c].first && may_begin_with(rule, static_cast<unsigned char>(c)))
        table->byte_code[c] = BYTE_RULES;
    return;
  }
  if ((rule->kind & RULE_KIND_MASK) == RULE_CHAR && rule->replacement == '\0') table->writes_nul = 1;
  if (!first) return;  // never tried where the first rule is a char rule
  if (rule->kind == RULE_CHAR) {
    table->byte_code[bucket] =
        static_cast<unsigned short>(bucket ^ static_cast<unsigned char>(rule->replacement));
  } else {
    table->byte_code[bucket] = BYTE_RULES;
  }
}

// Whether rule may match a text whose second byte is d: a string rule of
// two bytes or more only when its second byte is d; any other rule always
// (a char rule matches every text, a regexp rule is tried and traced at
// every position).
static bool may_match_with_second(const Rule *rule, unsigned char d) {
  return (rule->kind & RULE_KIND_MASK) != RULE_STRING || rule->left_len < 2 ||
         static_cast<unsigned char>(rule->left[1]) == d;
}

static void index_rule(RuleBucket &b, Rule *rule) {
  for (int d = 0; d < 256; ++d)
    if (!b.by_second_byte[d] && may_match_with_second(rule, static_cast<unsigned char>(d)))
      b.by_second_byte[d] = rule;
}

// Keeps the second-byte index of a byte's bucket up to date for the rule
// just appended to it; builds the index when the bucket gets its second
// rule. Without memory for it the bucket simply has no index.
static void index_second_byte(RuleBucket &b, Rule *rule) {
  if (b.by_second_byte) {
    index_rule(b, rule);
    return;
  }
  if (b.first == b.last) return;  // one rule is tried at once
  b.by_second_byte = static_cast<Rule **>(calloc(256, sizeof(Rule *)));
  if (!b.by_second_byte) return;
  for (Rule *r = b.first; r; r = r->next) index_rule(b, r);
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
  int kind;
  switch (ruletype) {
    case 0: kind = get_ruletype(left, right); break;
    case 1: kind = RULE_STRING; break;
    case 2:
    case 3: kind = RULE_REGEXP; break;
    case 4: kind = RULE_CHAR; break;
    default: return RULE_TYPE_INVALID;
  }
  Rule *rule = static_cast<Rule *>(engine_malloc(sizeof(Rule)));
  if (!rule) return REG_ESPACE;
  memset(rule, 0, sizeof *rule);
  rule->kind = static_cast<unsigned char>(kind);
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

  RuleBucket &b = table->buckets[bucket];
  note_byte_codes(table, rule, bucket, b.first == nullptr);
  if (b.first)
    b.last->next = rule;
  else
    b.first = rule;
  b.last = rule;
  rule->next = nullptr;
  if (bucket != CATCH_ALL) index_second_byte(b, rule);

  if (ordrules_msg_logging) log_add_line(table, rule, left, run);
  return 0;
}

static void implicit_initialization() {
  logs("ORDRULES: Performing implicit initialization.\n");
  initialize(IMPLICIT_SORT_TABLES);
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
// Rule application
// ===========================================================================

extern "C" {
char ordrules_string_buffer[OUTPUT_BUFFER_SIZE] = {};
int ordrules_string_buffer_used_bytes = 0;
}

namespace {

// The one writer of an output area: it knows the last byte of the area,
// which is kept for the NUL, and cuts whatever would pass it.
struct Output {
  char *pos;    // where the next byte goes
  char *limit;  // the last byte of the area, kept for the NUL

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
    if (nrxsub(tmpl, registers, source, pos, room()) == RXSUB_OK)
      pos += strlen(pos);
    else
      pos += rxsub_cut(tmpl, registers, source, pos, room());
  }
  void end() { *pos = '\0'; }
};

bool in_run_bytes(const Rule *rule, unsigned char c) {
  return rule->run_bytes[c / 8] & (1u << (c % 8));
}

// The match of a plain run rule at the start of text, with the registers as
// regexec fills them: the longest run of bytes of the set (for
// BYTE_RUN_TO_END only when it reaches the end of the text), and no groups
// (registers 1 to 9 unset; not written for a literal template, which reads
// none of them).
bool byte_run_matches(const Rule *rule, const char *text, regmatch_t *registers) {
  regoff_t n = 0;
  while (in_run_bytes(rule, static_cast<unsigned char>(text[n]))) ++n;  // the NUL is in no set
  if (n == 0 || (rule->byte_run == BYTE_RUN_TO_END && text[n] != '\0')) return false;
  registers[0].rm_so = 0;
  registers[0].rm_eo = n;
  if (rule->literal_template_len < 0)  // only a template reads the groups
    for (int i = 1; i < MATCH_REGISTERS; ++i) registers[i].rm_so = registers[i].rm_eo = -1;
  return true;
}

// Whether a regexp rule matches the text at the source position, with the
// registers filled. An empty match counts as no match, so the scan advances.
// A pattern whose map rules out the byte at the position fails without a
// call of regexec, and a plain run is matched without one.
bool regexp_matches(const Rule *rule, const char *text, regmatch_t *registers,
                    CLocaleSwitch &in_c) {
  if (!may_begin_with(rule, static_cast<unsigned char>(*text))) return false;
  if (rule->byte_run != BYTE_RUN_NONE) return byte_run_matches(rule, text, registers);
  in_c.enter();
  int result = regexec(rule->compiled, text, MATCH_REGISTERS, registers, 0);
  return result == 0 && registers[0].rm_eo > 0;
}

// Whether text begins with the len bytes of left, which holds no NUL: the
// comparison stops at the first difference, the text's NUL included.
bool begins_with(const char *text, const char *left, int len) {
  for (int i = 0; i < len; ++i)
    if (text[i] != left[i]) return false;
  return true;
}

void log_compare_head(const char *rest) {
  logs("Mappings: (compare `");
  logs(rest);
}

// Tries a regexp rule at src; on a match writes its expansion, moves src
// behind the match and returns true.
bool apply_regexp_rule(const Rule *rule, const char *&src, Output &out, char *&again_mark,
                       CLocaleSwitch &in_c) {
  regmatch_t registers[MATCH_REGISTERS];
  if (ordrules_msg_logging) {
    log_compare_head(src);
    logs("' :");
    logc(rule->extended == 1 ? 'e' : 'b');
    logs("regexp `");
    logs(rule->anchored_pattern);
    logs("')");
  }
  bool matched = regexp_matches(rule, src, registers, in_c);
  if (ordrules_msg_logging) logs(matched ? " match!\n" : "\n");
  if (!matched) return false;
  if (rule->kind & RULE_AGAIN) again_mark = out.pos;
  if (rule->literal_template_len >= 0)
    out.put(rule->right, static_cast<size_t>(rule->literal_template_len));
  else
    out.put_expansion(rule->right, registers, src);
  src += registers[0].rm_eo;
  return true;
}

// Tries the rules of one bucket at src; returns the rule that matched, or
// null. CATCH_ALL holds regexp rules only and is read as such.
const Rule *apply_bucket(const RuleBucket &bucket, bool catch_all, const char *&src, Output &out,
                         char *&again_mark, CLocaleSwitch &in_c) {
  // src[0] is not the NUL, so src[1] is still part of the text.
  const Rule *start = bucket.by_second_byte
                          ? bucket.by_second_byte[static_cast<unsigned char>(src[1])]
                          : bucket.first;
  for (const Rule *rule = start; rule; rule = rule->next) {
    int kind = catch_all ? RULE_REGEXP : rule->kind & RULE_KIND_MASK;
    if (kind == RULE_CHAR) {
      if (rule->kind & RULE_AGAIN) again_mark = out.pos;
      if (ordrules_msg_logging) {
        log_compare_head(src);
        logs("' :char `");
        logc(*src);
        logs("') match!\n");
      }
      out.put(rule->replacement);
      ++src;
      return rule;
    }
    if (kind == RULE_STRING) {
      if (!begins_with(src, rule->left, rule->left_len)) continue;
      if (ordrules_msg_logging) {
        log_compare_head(src);
        logs("' :string `");
        logs(rule->left);
        logs("') match!\n");
      }
      if (rule->kind & RULE_AGAIN) again_mark = out.pos;
      out.put(rule->right, static_cast<size_t>(rule->right_len));
      src += rule->left_len;
      return rule;
    }
    if (kind == RULE_REGEXP) {
      if (apply_regexp_rule(rule, src, out, again_mark, in_c)) return rule;
    }
  }
  return nullptr;
}

// While no trace is written, where the byte's bucket is empty: when the
// first rule of CATCH_ALL that can begin at src is a plain run with a
// literal template and without the again option, and it matches, writes its
// template, moves src behind the match and returns true. Otherwise nothing
// is done, and the rules are tried as usual.
bool apply_plain_run(const RuleBucket &catch_all, const char *&src, Output &out) {
  const Rule *rule = catch_all.first;
  const unsigned char c = static_cast<unsigned char>(*src);
  while (rule && !may_begin_with(rule, c)) rule = rule->next;
  if (!rule || rule->kind != RULE_REGEXP || rule->byte_run == BYTE_RUN_NONE ||
      rule->literal_template_len < 0)
    return false;
  regmatch_t registers[MATCH_REGISTERS];
  if (!byte_run_matches(rule, src, registers)) return false;
  out.put(rule->right, static_cast<size_t>(rule->literal_template_len));
  src += registers[0].rm_eo;
  return true;
}

// Writes the bytes from src on that no rule needs to be tried for (while no
// trace is written), each as the table's byte_code gives it, up to the first
// byte of BYTE_RULES or the NUL, and returns where it stopped.
// The loop works on locals only, so that its positions stay in registers.
inline const char *translate_run(const RuleTable *table, const char *src, Output &out) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  const unsigned short *const code = table->byte_code;
  char *pos = out.pos;
  char *const limit = out.limit;
  unsigned char c;
  unsigned e;
  while ((c = *s) != 0 && !((e = code[c]) & BYTE_RULES)) {
    if (pos < limit) *pos++ = static_cast<char>(c ^ e);
    ++s;
  }
  out.pos = pos;
  return reinterpret_cast<const char *>(s);
}

int store_used_bytes() {
  ordrules_string_buffer_used_bytes =
      static_cast<int>(strnlen(ordrules_string_buffer, OUTPUT_BUFFER_SIZE));
  return ordrules_string_buffer_used_bytes;
}

// The same for an output that ends at end in ordrules_string_buffer, written
// from the buffer's start by a table that wrote no NUL byte into it: the text
// then ends at end, and the count needs no scan.
int store_used_bytes(const RuleTable *table, bool from_buffer_start, const char *end) {
  if (!from_buffer_start || table->writes_nul) return store_used_bytes();
  ordrules_string_buffer_used_bytes = static_cast<int>(end - ordrules_string_buffer);
  return ordrules_string_buffer_used_bytes;
}

// from_buffer_start: the output of the outermost call began at the start of
// ordrules_string_buffer.
int rewrite(const RuleTable *table, const char *source, char *destination, size_t room,
            int depth, CLocaleSwitch &in_c, bool from_buffer_start) {
  if (room == 0) return store_used_bytes();
  Output out{destination, destination + room - 1};
  const char *src = source;
  const bool quiet = !ordrules_msg_logging;
  while (*src) {
    if (quiet) {
      src = translate_run(table, src, out);
      if (!*src) break;
    }
    char *again_mark = nullptr;
    const RuleBucket &bucket = table->buckets[static_cast<unsigned char>(*src)];
    const RuleBucket &catch_all = table->buckets[CATCH_ALL];
    if (quiet && !bucket.first && apply_plain_run(catch_all, src, out)) continue;
    const Rule *matched =
        bucket.first ? apply_bucket(bucket, false, src, out, again_mark, in_c) : nullptr;
    if (!matched && catch_all.first)
      matched = apply_bucket(catch_all, true, src, out, again_mark, in_c);
    if (!matched) {
      out.put(*src);
      ++src;
      continue;
    }
    if (!(matched->kind & RULE_AGAIN) || depth >= AGAIN_DEPTH_MAX) continue;

    // Again: the replacement and the rest of the source are scanned once
    // more, as a text of their own written from the again mark on. The
    // re-scan text is what fits there, so it fits the re-scan buffer too.
    out.put_text(src);
    out.end();
    char rescan[OUTPUT_BUFFER_SIZE];
    size_t n = static_cast<size_t>(out.pos - again_mark);
    if (n > sizeof rescan - 1) n = sizeof rescan - 1;
    memcpy(rescan, again_mark, n);
    rescan[n] = '\0';
    size_t room_at_mark = static_cast<size_t>(out.limit - again_mark) + 1;
    return rewrite(table, rescan, again_mark, room_at_mark, depth + 1, in_c, from_buffer_start);
  }
  out.end();
  return store_used_bytes(table, from_buffer_start, out.pos);
}

}  // namespace

extern "C" int apply_rules(RuleTable *table, const char *source, char *destination,
                           unsigned room) {
  CLocaleSwitch in_c;
  return rewrite(table, source, destination, room, 0, in_c,
                 destination == ordrules_string_buffer && room <= OUTPUT_BUFFER_SIZE);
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
  if (!SortRules) implicit_initialization();
  if (run >= 0 && run < ordrules_sort_rule_tables) {
    apply_rules(&SortRules[run], key, ordrules_string_buffer, OUTPUT_BUFFER_SIZE);
  } else {
    // No table for this pass: the key stands as it is.
    Output out{ordrules_string_buffer, ordrules_string_buffer + OUTPUT_BUFFER_SIZE - 1};
    out.put_text(key);
    out.end();
    store_used_bytes();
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

// ===========================================================================
// Test hooks
// ===========================================================================

extern "C" void ordrules_test_reset(void) {
  free_sort_tables();
  ordrules_sort_rule_tables = 0;
  free_table_rules(&MergeRules);
  free(ordrules_msg_buffer);
  ordrules_msg_buffer = nullptr;
  ordrules_msg_buffer_ptr = 0;
  ordrules_msg_buffer_len = LOG_FIRST_BLOCK;
  ordrules_msg_buffer_avail = 0;
  ordrules_msg_logging = 0;
  memset(ordrules_string_buffer, 0, sizeof ordrules_string_buffer);
  ordrules_string_buffer_used_bytes = 0;
  fail_countdown = 0;
  use_shortcuts = true;
}

extern "C" int ordrules_test_log_block_size(void) { return ordrules_msg_buffer_len; }
extern "C" int ordrules_test_log_free_room(void) { return ordrules_msg_buffer_avail; }
extern "C" void ordrules_test_fail_allocation(int nth) { fail_countdown = nth; }
extern "C" void ordrules_test_regexp_shortcuts(int on) { use_shortcuts = on != 0; }
