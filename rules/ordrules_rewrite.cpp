// The rewriting loop of the rule engine: at each position of a text the
// first rule that matches there replaces what it matched, a byte that no
// rule matches is copied, and a rule with the again option has its
// replacement and the rest of the text scanned once more. It writes the
// output buffer and, while the trace is on, a line for every rule tried.
#include <limits.h>
#include <string.h>

#include "c_locale.h"
#include "ordrules_internal.h"
#include "ordrules_shortcuts.h"
#include "rxsub.h"

extern "C" {
char ordrules_string_buffer[OUTPUT_BUFFER_SIZE] = {};
int ordrules_string_buffer_used_bytes = 0;
}

namespace {

// ===========================================================================
// The text being rewritten
// ===========================================================================

// The text from the position `at` to its NUL: the source, or after an again
// match the re-scan text. Its end is found when something first needs it.
class Text {
 public:
  explicit Text(const char *source) : at(source) {}

  const char *at;

  const char *end() {
    if (!end_) end_ = at + strlen(at);
    return end_;
  }
  size_t rest_length() { return static_cast<size_t>(end() - at); }
  // Makes the text from begin to end (a NUL) the one rewritten.
  void replace(const char *begin, const char *end) {
    at = begin;
    end_ = end;
  }

 private:
  const char *end_ = nullptr;
};

// The re-scan text. It always ends at the area's last byte, a NUL, and
// begins wherever its length puts it; a later re-scan puts its replacement
// in front of the rest of the text, over bytes already scanned, so that the
// rest is not copied again while there is room before it.
char rescan_area[RESCAN_TEXT_MAX + 1];
char *const rescan_end = rescan_area + RESCAN_TEXT_MAX;
// The replacement of an again match, expanded before it joins the re-scan
// text, since its registers refer to the text it replaces.
char replacement_area[RESCAN_TEXT_MAX + 1];

// Makes the n bytes of the replacement followed by the text from rest to its
// end the re-scan text, and returns where it begins.
const char *set_rescan_text(const char *replacement, size_t n, const char *rest, const char *end) {
  const bool rest_in_area = rest >= rescan_area && rest <= rescan_end;
  if (rest_in_area && static_cast<size_t>(rest - rescan_area) >= n) {
    char *begin = rescan_area + (rest - rescan_area) - n;
    memcpy(begin, replacement, n);
    return begin;
  }
  if (n > RESCAN_TEXT_MAX) n = RESCAN_TEXT_MAX;
  size_t kept = static_cast<size_t>(end - rest);
  if (kept > RESCAN_TEXT_MAX - n) kept = RESCAN_TEXT_MAX - n;  // the rest is cut at its end
  char *begin = rescan_end - n - kept;
  memmove(begin + n, rest, kept);
  memcpy(begin, replacement, n);
  *rescan_end = '\0';
  return begin;
}

// Re-scans that begin at one output position, one after the other (see
// AGAIN_RESCANS_AT_ONE_MARK). The output never goes back behind the last
// again mark, so a re-scan at another position starts a new chain.
class AgainChain {
 public:
  // Whether an again match, whose replacement would begin at the output
  // position mark, is re-scanned.
  bool rescans_at(const char *mark) {
    if (mark != mark_) {
      mark_ = mark;
      count_ = 0;
    }
    if (count_ >= AGAIN_RESCANS_AT_ONE_MARK) return false;
#ifdef AGAIN_RESCANS_PER_KEY
    if (total_ >= AGAIN_RESCANS_PER_KEY) return false;
    ++total_;
#endif
    ++count_;
    return true;
  }

 private:
  const char *mark_ = nullptr;
  int count_ = 0;
#ifdef AGAIN_RESCANS_PER_KEY
  int total_ = 0;
#endif
};

// ===========================================================================
// Rules tried at a position
// ===========================================================================

// The rule that matched at the position, the bytes of the text that its
// match spans and, for a regexp rule, the registers of the match.
struct Match {
  const Rule *rule;
  size_t length;
  regmatch_t registers[MATCH_REGISTERS];
};

// Whether a regexp rule matches the text at its position, with the
// registers filled. A match that regexec finds behind the position, as it
// can for a pattern with an alternative that the leading caret does not
// anchor, is no match there, and neither is an empty match, so that the
// scan advances. regexec would search the whole rest of the text for such a
// match, at every position: a pattern with an alternative is first matched
// at the position alone (re_match, of the same library, tries no other
// start), and only a match there is asked of regexec, which finds it first.
// The end of the text is handed to regexec, which would otherwise measure
// the text at every call.
bool regexp_matches(const Rule &rule, Text &text, regmatch_t *registers, CLocaleSwitch &in_c) {
  if (!may_begin_with(rule, static_cast<unsigned char>(*text.at))) return false;
  if (rule.shortcuts.byte_run != BYTE_RUN_NONE) return byte_run_matches(rule, text.at, registers);
  in_c.enter();
  const size_t length = text.rest_length();
  if (length > INT_MAX)
    return regexec(rule.compiled, text.at, MATCH_REGISTERS, registers, 0) == 0 &&
           registers[0].rm_so == 0 && registers[0].rm_eo > 0;
  if (rule.has_alternative &&
      re_match(rule.compiled, text.at, static_cast<regoff_t>(length), 0, nullptr) <= 0)
    return false;
  registers[0].rm_so = 0;
  registers[0].rm_eo = static_cast<regoff_t>(length);
  return regexec(rule.compiled, text.at, MATCH_REGISTERS, registers, REG_STARTEND) == 0 &&
         registers[0].rm_so == 0 && registers[0].rm_eo > 0;
}

// Whether text begins with the len bytes of left, which holds no NUL: the
// comparison stops at the first difference, the text's NUL included.
bool begins_with(const char *text, const char *left, int len) {
  for (int i = 0; i < len; ++i)
    if (text[i] != left[i]) return false;
  return true;
}

// Writes the head of the trace line of a rule tried at rest: the text from
// the position on, the kind and what the rule is shown by, as in
// "Mappings: (compare `rest' :string `left')". The caller ends the line.
__attribute__((noinline)) void log_compare(const char *rest, const char *kind, const char *shown) {
  logs("Mappings: (compare `");
  logs(rest);
  logs("' :");
  logs(kind);
  logs(" `");
  logs(shown);
  logs("')");
}

// Tries one rule at the position of text; on a match fills m's length and
// registers. While the trace is on, writes the line of a char or regexp rule
// that is tried and of a string rule that matches.
inline bool try_rule(const Rule &rule, Text &text, Match &m, CLocaleSwitch &in_c) {
  switch (rule.kind & RULE_KIND_MASK) {
    case RULE_CHAR:
      if (ordrules_msg_logging) {
        const char byte[2] = {*text.at, '\0'};
        log_compare(text.at, "char", byte);
        logs(" match!\n");
      }
      m.length = 1;
      return true;
    case RULE_STRING:
      if (!begins_with(text.at, rule.left, rule.left_len)) return false;
      if (ordrules_msg_logging) {
        log_compare(text.at, "string", rule.left);
        logs(" match!\n");
      }
      m.length = static_cast<size_t>(rule.left_len);
      return true;
    case RULE_REGEXP: {
      if (ordrules_msg_logging)
        log_compare(text.at, rule.extended == 1 ? "eregexp" : "bregexp", rule.anchored_pattern);
      const bool matched = regexp_matches(rule, text, m.registers, in_c);
      if (ordrules_msg_logging) logs(matched ? " match!\n" : "\n");
      if (matched) m.length = static_cast<size_t>(m.registers[0].rm_eo);
      return matched;
    }
    default:  // no rule of the engine's own has another kind
      return false;
  }
}

// The first rule that matches at the position of text: of the bucket of the
// byte there, in the order added, then of CATCH_ALL, in the order added. A
// rule that stands in both has been tried in the bucket's pass where it is
// passed over in the catch-all pass. Fills m and returns its rule, or null.
const Rule *find_match(const RuleTable &table, Text &text, Match &m, CLocaleSwitch &in_c) {
  const unsigned char c = static_cast<unsigned char>(*text.at);
  m.rule = nullptr;
  for (const Rule *rule = bucket_start(table.buckets[c], text.at); rule; rule = rule->next)
    if (try_rule(*rule, text, m, in_c)) return m.rule = rule;
  for (const Rule *rule = table.buckets[CATCH_ALL].first; rule; rule = rule->next)
    if (rule->passed_over_at != c && try_rule(*rule, text, m, in_c)) return m.rule = rule;
  return nullptr;
}

// Writes the replacement of a match at text into out.
inline void write_replacement(const Match &m, const char *text, Output &out) {
  const Rule &rule = *m.rule;
  switch (rule.kind & RULE_KIND_MASK) {
    case RULE_CHAR:
      out.put(rule.replacement);
      break;
    case RULE_STRING:
      out.put(rule.right, static_cast<size_t>(rule.right_len));
      break;
    default:
      if (rule.shortcuts.literal_template_len >= 0)
        out.put(rule.right, static_cast<size_t>(rule.shortcuts.literal_template_len));
      else
        out.put_expansion(rule.right, m.registers, text);
      break;
  }
}

// The again re-scan of a match at text: its replacement and the rest of the
// text behind the match become the text rewritten from here on, written
// from the output position at which the replacement would have begun.
__attribute__((noinline)) void rescan(const Match &m, Text &text) {
  Output replacement{replacement_area, replacement_area + RESCAN_TEXT_MAX};
  write_replacement(m, text.at, replacement);
  const size_t n = static_cast<size_t>(replacement.pos - replacement_area);
  text.replace(set_rescan_text(replacement_area, n, text.at + m.length, text.end()), rescan_end);
}

// Stores the length of the text in ordrules_string_buffer and returns it.
int store_used_bytes() {
  ordrules_string_buffer_used_bytes = static_cast<int>(strnlen(ordrules_string_buffer, OUTPUT_BUFFER_SIZE));
  return ordrules_string_buffer_used_bytes;
}

// The same after table has written an output from destination to end. When
// that began at the buffer's start and the table writes no NUL byte, the
// text ends at end, and no scan is needed.
int store_used_bytes(const RuleTable &table, const char *destination, const char *end) {
  if (destination != ordrules_string_buffer || end >= ordrules_string_buffer + OUTPUT_BUFFER_SIZE ||
      table.writes_nul || !shortcuts_enabled)
    return store_used_bytes();
  ordrules_string_buffer_used_bytes = static_cast<int>(end - ordrules_string_buffer);
  return ordrules_string_buffer_used_bytes;
}

// ===========================================================================
// The rewriting loop
// ===========================================================================

// Rewrites source, which is not empty, into out, which is not full. Every
// byte written before the output position is final: a re-scan starts at the
// position where its replacement would have begun, never before it. So the
// scan stops once the output is full. fast: the trace is off and the
// shortcuts are on, and the rules are needed at source.
inline void rewrite(const RuleTable &table, const char *source, Output &out, bool fast) {
  Text text(source);
  AgainChain chain;
  CLocaleSwitch in_c;
  Match m;
  do {
    if (!fast || !apply_plain_run(table, text.at, out)) {
      if (!find_match(table, text, m, in_c)) {
        out.put(*text.at++);
      } else if ((m.rule->kind & RULE_AGAIN) && chain.rescans_at(out.pos)) {
        rescan(m, text);
      } else {
        write_replacement(m, text.at, out);
        text.at += m.length;
      }
    }
    if (fast) text.at = translate_run(table, text.at, out);
  } while (*text.at && !out.full());
}

}  // namespace

// A text whose bytes the translation loop writes all, as most keys are, is
// done before the loop of rewrite() is set up.
extern "C" int apply_rules(RuleTable *table, const char *source, char *destination,
                           unsigned room) {
  if (room == 0) return store_used_bytes();
  Output out{destination, destination + room - 1};
  const bool fast = !ordrules_msg_logging && shortcuts_enabled;
  if (fast) source = translate_run(*table, source, out);
  if (*source && !out.full()) rewrite(*table, source, out, fast);
  out.end();
  return store_used_bytes(*table, destination, out.pos);
}
