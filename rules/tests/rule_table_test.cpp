// Sort tables, rule definition, automatic classification and the lines that
// rule definition writes into the log.
#include <regex.h>

#include <string>

#include "engine_fixture.h"

using RuleTables = Engine;

// Run 7 gets a table from the same initialization but not the rule, so "xa" stays as it is there.
TEST_F(RuleTables, FirstSortRuleInitializesImplicitly) {
  EXPECT_EQ(add_sort_rule(0, "a", "b", 0, 0), 0);
  EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION);
  EXPECT_EQ(sort_key("xa", 0), "xb");
  EXPECT_EQ(sort_key("xa", 7), "xa");
}

// The tables are made before the run is checked, so even run -1 causes the initialization, once.
// The runs -1 and 8 lie just outside 0 to 7, and the closing loop shows that no table took the
// rule.
TEST_F(RuleTables, RunOutOfRangeAddsNothing) {
  start_trace();
  EXPECT_EQ(add_sort_rule(-1, "a", "b", 0, 0), -1);
  EXPECT_EQ(add_sort_rule(8, "a", "b", 0, 0), -1);
  EXPECT_EQ(log_text(),
            IMPLICIT_INITIALIZATION +
            "ORDRULES: add_sort_rule(): run is out of range.\n"
            "ORDRULES: add_sort_rule(): run is out of range.\n");
  ordrules_msg_logging = 0;
  for (int run = 0; run < 8; ++run) EXPECT_EQ(sort_key("a", run), "a");
}

TEST_F(RuleTables, ReinitializationDiscardsSortRulesOnly) {
  EXPECT_EQ(initialize(3), 3);
  EXPECT_EQ(log_text(), "ORDRULES: Initializing 3 Sort Tables.\n");
  // One rule of each kind, so that discarding them releases every part.
  ASSERT_EQ(add_sort_rule(0, "a", "b", 0, 0), 0);
  ASSERT_EQ(add_sort_rule(1, "xy", "z", 1, 0), 0);
  ASSERT_EQ(add_sort_rule(2, "q+", "Q", 0, 0), 0);
  ASSERT_EQ(add_sort_rule(2, "\\.", "D", 0, 3), 0);
  ASSERT_EQ(add_merge_rule("m", "M", 0, 0), 0);

  ordrules_msg_buffer_ptr = 0;
  // Had the old rules survived, "axy" would give "bxy" in run 0 and "az" in run 1. Run 2 is now
  // past the end and refused, while the merge rule still works.
  EXPECT_EQ(initialize(2), 2);
  EXPECT_EQ(log_text(),
            "ORDRULES: Removing old Sort-Tables!\n"
            "ORDRULES: Initializing 2 Sort Tables.\n");
  EXPECT_EQ(sort_key("axy", 0), "axy");
  EXPECT_EQ(sort_key("axy", 1), "axy");
  EXPECT_EQ(add_sort_rule(2, "a", "b", 0, 0), -1);
  EXPECT_EQ(merge_key("am"), "aM");
}

// An array of no tables counts as initialized: neither call below makes the implicit eight, as the
// log shows, and a sort key is still returned unchanged.
TEST_F(RuleTables, EmptyArrayMakesEveryRunOutOfRange) {
  EXPECT_EQ(initialize(0), 0);
  EXPECT_EQ(add_sort_rule(0, "a", "b", 0, 0), -1);
  EXPECT_EQ(sort_key("a", 0), "a");
  EXPECT_EQ(log_text(),
            "ORDRULES: Initializing 0 Sort Tables.\n"
            "ORDRULES: add_sort_rule(): run is out of range.\n");
}

// A count below 0 is taken as 0, in the returned value as well as in the note.
TEST_F(RuleTables, NegativeCountMakesNoTables) {
  EXPECT_EQ(initialize(-5), 0);
  EXPECT_EQ(log_text(), "ORDRULES: Initializing 0 Sort Tables.\n");
  EXPECT_EQ(add_sort_rule(0, "a", "b", 0, 0), -1);
}

// The statement runs in a child process, so its exit does not end the test run and the armed
// failure stays there. The anchored pattern demands that stderr holds this message and nothing
// else.
TEST_F(RuleTables, FailedTableAllocationEndsTheProcess) {
  EXPECT_EXIT(
      {
        ordrules_test_fail_allocation(1);
        initialize(3);
      },
      ::testing::ExitedWithCode(1), "^ordrules: malloc\\(\\) of 3 SortTables failed!\n$");
}

// Automatic classification, seen through the trace line and the rewriting.
TEST_F(RuleTables, AutomaticClassification) {
  struct Case {
    const char *left, *right;
    const char *shown;  // the rule as its trace line shows it
    const char *key, *merged;
  };
  // One byte on each side makes a char rule; an empty right side makes a string rule, since a char
  // rule would write a NUL and end the text. "&" or a register on the right is enough for a
  // regexp, and \1 without a group expands to nothing: "cabd" gives "cd". A backslash escape or
  // "|" alone is not enough, so `a\.b` matches its own backslash and leaves "a.b" as it is.
  // Regexps are shown with the caret that ties them to the current position.
  const Case cases[] = {
      {"a", "b", "`a' `b' :char", "cab", "cbb"},
      {"ae", "a", "`ae' `a' :string", "caeb", "cab"},
      {"a", "", "`a' `' :string", "bab", "bb"},
      {"", "", "`' `' :string", "ab", "ab"},
      {"a+", "x", "`^a+' `x' :eregexp", "baab", "bxb"},
      {"ab", "&x", "`^ab' `&x' :eregexp", "cab", "cabx"},
      {"ab", "\\1", "`^ab' `\\1' :eregexp", "cabd", "cd"},
      {"a\\.b", "x", "`a\\.b' `x' :string", "a\\.b a.b", "x a.b"},
      {"a|b", "x", "`a|b' `x' :string", "a|b ab", "x ab"},
      {"\\\\", "x", "`\\\\' `x' :string", "a\\\\b", "axb"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    ordrules_test_reset();
    start_trace();
    ASSERT_EQ(add_merge_rule(c.left, c.right, 0, 0), 0);
    EXPECT_EQ(log_text(), std::string("Mappings: add (merge-rule ") + c.shown + ").\n");
    ordrules_msg_logging = 0;
    EXPECT_EQ(merge_key(c.key), c.merged);
  }
}

// Type 1 takes "+" literally, and type 4 keeps only the first byte of each side, so "cd" to "xy"
// becomes c to x. Under type 2 the escaped parentheses stand for themselves, as in extended
// syntax: "(ab)" becomes G and the bare "ab" stays.
TEST_F(RuleTables, ExplicitRuleTypes) {
  start_trace();
  ASSERT_EQ(add_merge_rule("a+", "P", 0, 1), 0);
  ASSERT_EQ(add_merge_rule("\\(ab\\)", "G", 0, 2), 0);
  ASSERT_EQ(add_merge_rule("cd", "xy", 0, 4), 0);
  ASSERT_EQ(add_merge_rule("e", "", 0, 4), 0);
  EXPECT_EQ(log_text(),
            "Mappings: add (merge-rule `a+' `P' :string).\n"
            "Mappings: add (merge-rule `^\\(ab\\)' `G' :bregexp).\n"
            "Mappings: add (merge-rule `c' `x' :char).\n"
            "Mappings: add (merge-rule `e' `' :char).\n");
  ordrules_msg_logging = 0;
  // In "aa+" the first a is copied because "a+" does not match there; the match comes one byte
  // later and gives "aP".
  EXPECT_EQ(merge_key("aa+ (ab) ab cd"), "aP G ab xd");
  EXPECT_EQ(merge_key("xey"), "x");  // the NUL replacement ends the key
}

// The lines show a rule as it is stored, not as it was passed: the regexp has its caret and the
// char rule is cut to `a' and `x'. The run or the again mark comes last.
TEST_F(RuleTables, TraceLinesOfAddedRules) {
  start_trace();
  EXPECT_EQ(add_sort_rule(0, "ae", "a", 0, 0), 0);
  EXPECT_EQ(add_merge_rule("a", "b", 1, 0), 0);
  EXPECT_EQ(add_sort_rule(2, "a+", "x", 0, 3), 0);
  EXPECT_EQ(add_merge_rule("ab", "xy", 0, 4), 0);
  EXPECT_EQ(log_text(),
            IMPLICIT_INITIALIZATION +
            "Mappings: add (sort-rule `ae' `a' :string :run 0).\n"
            "Mappings: add (merge-rule `a' `b' :char :again).\n"
            "Mappings: add (sort-rule `^a+' `x' :eregexp :run 2).\n"
            "Mappings: add (merge-rule `a' `x' :char).\n");
}

// The switch also silences the error line of a refused pattern, so the return value is then the
// only sign of it.
TEST_F(RuleTables, SwitchOffAddsTheSameRulesSilently) {
  EXPECT_EQ(add_sort_rule(0, "ae", "a", 0, 0), 0);
  EXPECT_EQ(add_merge_rule("a", "b", 1, 0), 0);
  EXPECT_NE(add_merge_rule("[a", "x", 0, 0), 0);
  EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION);
  EXPECT_EQ(sort_key("aeb", 0), "ab");
  EXPECT_EQ(merge_key("xa"), "xb");
}

TEST_F(RuleTables, PatternThatDoesNotCompileIsRefused) {
  regex_t probe;
  // The expected code and message come from the C library itself, because their values differ
  // between libraries. The probe has the caret that the engine puts before a left side.
  int expected = regcomp(&probe, "^[a", REG_EXTENDED);
  ASSERT_NE(expected, 0);
  char message[128];
  regerror(expected, &probe, message, sizeof message);

  start_trace();
  EXPECT_EQ(add_merge_rule("[a", "x", 0, 0), expected);
  EXPECT_EQ(log_text(), std::string("Regular Expression Error: ") + message + "\n");
  ordrules_msg_logging = 0;
  EXPECT_EQ(merge_key("[a"), "[a");
}

// A null side is refused without a line in the log. The run is checked first: run 9 with a null
// left side gives -1, not RULE_SIDE_MISSING. A refused sort rule has still made the tables.
TEST_F(RuleTables, NullSideIsRefused) {
  start_trace();
  EXPECT_EQ(add_merge_rule(nullptr, "x", 0, 0), RULE_SIDE_MISSING);
  EXPECT_EQ(add_merge_rule("a", nullptr, 1, 3), RULE_SIDE_MISSING);
  EXPECT_EQ(add_sort_rule(0, nullptr, nullptr, 0, 4), RULE_SIDE_MISSING);
  EXPECT_EQ(add_sort_rule(9, nullptr, "x", 0, 1), -1);
  EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION + "ORDRULES: add_sort_rule(): run is out of range.\n");
  ordrules_msg_logging = 0;
  EXPECT_EQ(merge_key("a"), "a");
  EXPECT_EQ(sort_key("a", 0), "a");
}

// Valid types are 0 to 4, so -1 and 5 are the nearest values outside. The log holds one
// initialization and no add line.
TEST_F(RuleTables, RuleTypeOutOfRangeIsRefused) {
  start_trace();
  for (int ruletype : {-1, 5, 128}) {
    EXPECT_EQ(add_merge_rule("a", "b", 0, ruletype), RULE_TYPE_INVALID);
    EXPECT_EQ(add_sort_rule(0, "a", "b", 0, ruletype), RULE_TYPE_INVALID);
  }
  ordrules_msg_logging = 0;
  EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION);
  EXPECT_EQ(merge_key("a"), "a");
  EXPECT_EQ(sort_key("a", 0), "a");
}

TEST_F(RuleTables, FailedAllocationAddsNothing) {
  struct Case {
    const char *left, *right;
    int ruletype;
  };
  const Case cases[] = {{"a", "b", 4}, {"ab", "cd", 1}, {"a+", "<&>", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.left);
    ordrules_test_reset();
    start_trace();
    logs("");  // the log block exists, so only the rule's own allocations can fail
    int failures = 0;
    // Each turn makes a later allocation of the same call fail, until the call needs fewer than
    // nth and succeeds. The test thus need not know how many allocations a kind of rule makes.
    for (int nth = 1; nth < 10; ++nth) {
      ordrules_test_fail_allocation(nth);
      int result = add_merge_rule(c.left, c.right, 0, c.ruletype);
      // Disarmed at once, so that a failure not yet used up cannot hit a later allocation.
      ordrules_test_fail_allocation(0);
      if (result == 0) break;
      ++failures;
      // Char and string rules report lack of memory with the same regcomp code as regexps.
      EXPECT_EQ(result, REG_ESPACE);
      EXPECT_EQ(log_text(), "");
      // "a" and "ab" are filed under their first byte and "a+" among the catch-all rules, so both
      // lists must still be empty.
      EXPECT_EQ(MergeRules.buckets['a'].first, nullptr);
      EXPECT_EQ(MergeRules.buckets[CATCH_ALL].first, nullptr);
    }
    EXPECT_GE(failures, 1);
    // A prefix test: rfind from 0 returns 0 only if the log starts with this text. It also proves
    // that the loop ended with an added rule and did not just run out of turns.
    EXPECT_EQ(log_text().rfind("Mappings: add (merge-rule ", 0), 0u);
  }
}

// Within a bucket the rule added first wins, not the longest. With "a" in front, "ab" and "ac" are
// never reached; with "a" last, it gets only what they leave, as in "ad".
TEST_F(RuleTables, RulesOfABucketKeepTheirOrder) {
  ASSERT_EQ(add_merge_rule("a", "1", 0, 0), 0);
  ASSERT_EQ(add_merge_rule("ab", "2", 0, 0), 0);
  ASSERT_EQ(add_merge_rule("ac", "3", 0, 0), 0);
  EXPECT_EQ(merge_key("ab ac"), "1b 1c");

  ordrules_test_reset();
  ASSERT_EQ(add_merge_rule("ab", "2", 0, 0), 0);
  ASSERT_EQ(add_merge_rule("ac", "3", 0, 0), 0);
  ASSERT_EQ(add_merge_rule("a", "1", 0, 0), 0);
  EXPECT_EQ(merge_key("ab ac ad"), "2 3 1d");
}

TEST_F(RuleTables, EscapedFirstByteChoosesTheBucket) {
  // A catch-all rule added first still comes after a rule of the byte's bucket.
  ASSERT_EQ(add_merge_rule(".", "C", 0, 3), 0);
  ASSERT_EQ(add_merge_rule("\\.x*", "D", 0, 3), 0);
  // The a has no bucket rule and falls to the catch-all "."; at the dot both rules match, and the
  // bucket's takes ".xx" whole, giving "CD".
  EXPECT_EQ(merge_key("a.xx"), "CD");
  EXPECT_NE(MergeRules.buckets['.'].first, nullptr);
}

// "\.?x" can begin with x, "\w" with any letter: filed under the escaped
// byte, each keeps its place there and is tried at every other byte in the
// catch-all pass, in the order of that pass, once at each position.
TEST_F(RuleTables, EscapedStartThatCanMatchOtherBytesIsTriedEverywhere) {
  ASSERT_EQ(add_merge_rule("[a-c]", "L", 0, 3), 0);
  ASSERT_EQ(add_merge_rule("\\.?x", "X", 0, 3), 0);
  ASSERT_EQ(add_merge_rule(".", "-", 0, 4), 0);
  ASSERT_EQ(add_merge_rule("\\w", "W", 0, 3), 0);
  EXPECT_EQ(merge_key(".x"), "X");
  // At ".y" the optional-dot rule fails and the char rule, next in the dot's bucket, writes "-"; y
  // then falls to `\w'. At a, `[a-c]' wins because it was added before `\w'.
  EXPECT_EQ(merge_key("x .x a- .y"), "X X L- -W");
  // The escaped byte of `\w' is w, so at a w the rule comes from the bucket, ahead of the older
  // `[a-c]'. At x it is the catch-all order that counts, and `[a-c]' is tried first.
  EXPECT_EQ(merge_trace("w", "W"),
            "Mappings: (compare `w' :eregexp `^\\w') match!\n"
            "Mappings: (merge-mapping `w') -> `W'.\n\n");
  EXPECT_EQ(merge_trace("x", "X"),
            "Mappings: (compare `x' :eregexp `^[a-c]')\n"
            "Mappings: (compare `x' :eregexp `^\\.?x') match!\n"
            "Mappings: (merge-mapping `x') -> `X'.\n\n");
}

// At the dot the rule is tried from its bucket and skipped in the catch-all pass; at y only the
// catch-all pass reaches it. That makes one compare line for each position.
TEST_F(RuleTables, RuleOfBothPassesIsTriedOnceAtItsByte) {
  ASSERT_EQ(add_merge_rule("\\.?x", "X", 0, 3), 0);
  EXPECT_EQ(merge_trace(".y", ".y"),
            "Mappings: (compare `.y' :eregexp `^\\.?x')\n"
            "Mappings: (compare `y' :eregexp `^\\.?x')\n"
            "Mappings: (merge-mapping `.y') -> `.y'.\n\n");
}

// The left side is 203 bytes long, 204 with the caret. In the key the first 200 a's and the b
// match, and the register returns the a's; the second 200 have no b behind them and are copied.
TEST_F(RuleTables, LongRegexpLeftSideIsCompiledWhole) {
  std::string left = "(" + std::string(200, 'a') + ")b";
  start_trace();
  ASSERT_EQ(add_merge_rule(left.c_str(), "<\\1>", 0, 3), 0);
  EXPECT_EQ(log_text(), "Mappings: add (merge-rule `^" + left + "' `<\\1>' :eregexp).\n");
  ordrules_msg_logging = 0;
  std::string a200(200, 'a');
  EXPECT_EQ(merge_key(a200 + "b" + a200), "<" + a200 + ">" + a200);
}
