// Speed code of the rule engine: maps, codes and fast paths that let the
// rewriting loop skip work whose outcome it knows. None of it changes a key
// or a trace line, and each piece can be switched off (set_shortcuts), so
// that the plain loop of ordrules_rewrite.cpp, with regexec and the template
// expander doing all the work at every position, can be compared with it.
//
// What each piece promises, and the path it must equal:
//
// - First-byte map (RegexpShortcuts.first_bytes): a clear bit for byte c
//   means that no match of the rule's pattern begins at a position whose
//   byte is c. It is regcomp's own map of the bytes that can begin a match
//   (fastmap, used only where it is accurate and the pattern cannot match
//   the empty text; every bit is set otherwise). A match that regexec finds
//   behind the position counts as no match, so the map serves every
//   pattern, one with an alternative at its top level included. The loop
//   then takes the rule as failed without calling regexec, with the trace
//   on as well: the rule's trace line is written all the same.
// - Plain run (byte_run, run_bytes): the left side is one run of bytes of
//   a set (see BYTE_RUN_NONE), matched without regexec as regexec matches
//   it: the longest run of bytes of the set at the position, at least one
//   byte long, for BYTE_RUN_TO_END only a run that reaches the end of the
//   text; register 0 spans it, registers 1 to 9 are unset.
// - Literal template (literal_template_len >= 0): the template holds
//   neither "&" nor a backslash, so it is its own expansion and is copied.
// - Byte codes (RuleTable.byte_code): all 0 in a table that holds no rule,
//   which copies its text. Once the table holds a rule, the NUL's code is
//   BYTE_RULES, so that the translation loop stops there, and a byte c whose
//   code lacks BYTE_RULES needs no rule to be tried: the rewriting with the
//   trace on writes for it the byte code & 0xff, or nothing where the code
//   lacks BYTE_KEEP, and moves on by one byte. Either no rule of c's bucket
//   or of CATCH_ALL can match there, and c is copied (code BYTE_KEEP | c), or
//   the first rule of c's bucket matches at every c before any other rule
//   is tried, and writes the same: a char rule, or a string rule of one
//   byte to one byte or to the empty text, neither with the again option.
//   The translation loop (translate_run), used while the trace is off, must
//   write what that loop writes.
// - Second-byte index (RuleBucket.by_second_byte): in a bucket of two
//   rules or more, for each byte d, the first rule that may match a text
//   whose second byte is d, or null when none can. The rules before it are
//   string rules of two bytes or more with another second byte: they match
//   nothing there and, failing, write no trace line, so the bucket's pass
//   may start at that rule with the trace on and off.
// - Plain-run path (apply_plain_run): while the trace is off, at a byte c
//   whose bucket is empty, the first rule of CATCH_ALL whose map admits c
//   is the first rule that can match; when it is a plain run with a literal
//   template and without the again option and it matches, the full loop
//   would apply it and write its template. A rule of c's bucket always
//   comes first, so the path is never taken where the bucket holds one.
// - writes_nul: without a char rule whose replacement is the NUL byte, the
//   output holds no NUL before its end, and its length needs no scan.
#ifndef ORDRULES_SHORTCUTS_H
#define ORDRULES_SHORTCUTS_H

#include "ordrules_internal.h"

// Kinds of RegexpShortcuts.byte_run: the left side is not a plain run; it
// is a run of one or more bytes of a set, "X+", or one that must reach the
// end of the text, "X+$", each also behind a leading "^". X is a byte
// (itself, or a byte special in patterns behind a backslash) or a bracket
// expression of single bytes and POSIX classes, taken in the "C" locale,
// without ranges, negation, collating elements or equivalence classes; and
// "X+" may also be written "X{1,}" or "XX*" (the same X twice).
#define BYTE_RUN_NONE 0
#define BYTE_RUN 1
#define BYTE_RUN_TO_END 2

// Flags in a byte code besides its low eight bits, the byte written for the
// byte: BYTE_RULES, the rules are tried at the byte; BYTE_KEEP, the byte
// written stays (code >> 9 is 1), without it the byte is dropped. A byte c
// that no rule can match has the code BYTE_KEEP | c: it is copied.
#define BYTE_RULES 0x100
#define BYTE_KEEP 0x200

// Whether the shortcuts are used: on at program load. While off, regexp
// rules added from then on keep no map (every bit set), no plain run and no
// literal template, and the rewriting uses no byte code, no second-byte
// index and no plain-run path.
extern bool shortcuts_enabled;
void set_shortcuts(bool on);

// ---- Rule definition --------------------------------------------------

// Fills the shortcuts of a regexp rule whose pattern has just been
// compiled; called under the locale in which it was compiled.
void prepare_regexp_shortcuts(Rule *rule, const char *left);

// Updates the byte codes, writes_nul and the second-byte index of table for
// a rule just appended to bucket.
void note_rule_shortcuts(RuleTable *table, Rule *rule, int bucket);

// Releases the second-byte indexes of table and clears its byte codes.
void forget_table_shortcuts(RuleTable *table);

// ---- Rewriting --------------------------------------------------------

inline bool in_byte_map(const unsigned char *map, unsigned char c) {
  return map[c / 8] & (1u << (c % 8));
}

inline bool may_begin_with(const Rule &rule, unsigned char c) {
  return in_byte_map(rule.shortcuts.first_bytes, c);
}

// The match of a plain run rule at the start of text, with the registers as
// regexec fills them (registers 1 to 9 are not written for a literal
// template, which reads none of them).
inline bool byte_run_matches(const Rule &rule, const char *text, regmatch_t *registers) {
  regoff_t n = 0;
  while (in_byte_map(rule.shortcuts.run_bytes, static_cast<unsigned char>(text[n]))) ++n;  // the NUL is in no set
  if (n == 0 || (rule.shortcuts.byte_run == BYTE_RUN_TO_END && text[n] != '\0')) return false;
  registers[0].rm_so = 0;
  registers[0].rm_eo = n;
  if (rule.shortcuts.literal_template_len < 0)  // only a template reads the groups
    for (int i = 1; i < MATCH_REGISTERS; ++i) registers[i].rm_so = registers[i].rm_eo = -1;
  return true;
}

// The rule of bucket at which the bucket's pass begins for text, whose first
// byte is the bucket's (and so not the NUL).
inline const Rule *bucket_start(const RuleBucket &bucket, const char *text) {
  if (bucket.by_second_byte && shortcuts_enabled)
    return bucket.by_second_byte[static_cast<unsigned char>(text[1])];
  return bucket.first;
}

// While no trace is written: writes the bytes from src on that no rule
// needs to be tried for, each as the table's byte code gives it, up to the
// first byte of BYTE_RULES, the NUL or a full output, and returns where it
// stopped. The NUL's code has BYTE_RULES in a table that holds a rule, and
// a table without one copies the text. The loop works on locals only, so
// that its positions stay in registers.
inline const char *translate_run(const RuleTable &table, const char *src, Output &out) {
  const unsigned short *const code = table.byte_code;
  if (!(code[0] & BYTE_RULES)) {
    const size_t n = strnlen(src, static_cast<size_t>(out.limit - out.pos));
    out.put(src, n);
    return src + n;
  }
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  char *pos = out.pos;
  char *const limit = out.limit;
  unsigned e;
  while (!((e = code[*s]) & BYTE_RULES) && pos < limit) {
    *pos = static_cast<char>(e);  // inside the area: pos < limit
    pos += e >> 9;                // 1 with BYTE_KEEP, else 0
    ++s;
  }
  out.pos = pos;
  return reinterpret_cast<const char *>(s);
}

// While no trace is written, the plain-run path at src (see above): writes
// the rule's template, moves src behind the match and returns true; or does
// nothing and returns false, and the rules are tried as usual.
inline bool apply_plain_run(const RuleTable &table, const char *&src, Output &out) {
  const unsigned char c = static_cast<unsigned char>(*src);
  if (table.buckets[c].first) return false;
  const Rule *rule = table.buckets[CATCH_ALL].first;
  while (rule && !may_begin_with(*rule, c)) rule = rule->next;
  if (!rule || rule->kind != RULE_REGEXP || rule->shortcuts.byte_run == BYTE_RUN_NONE ||
      rule->shortcuts.literal_template_len < 0)
    return false;
  regmatch_t registers[MATCH_REGISTERS];
  if (!byte_run_matches(*rule, src, registers)) return false;
  out.put(rule->right, static_cast<size_t>(rule->shortcuts.literal_template_len));
  src += registers[0].rm_eo;
  return true;
}

#endif
