// The rewriting loop: order of the rules, regexp matching, the again
// re-scan, the trace lines of tried rules and the bounds of the output.
#include <clocale>
#include <string>

#include "engine_fixture.h"

using ApplyRules = Engine;

namespace {

// Rewrites key with the merge table straight through apply_rules.
std::string apply(const std::string &key) {
  int used = apply_rules(&MergeRules, key.c_str(), ordrules_string_buffer, OUTPUT_BUFFER_SIZE);
  EXPECT_EQ(used, ordrules_string_buffer_used_bytes);
  return std::string(ordrules_string_buffer, used);
}

void add(const char *left, const char *right, int again = 0, int ruletype = 0) {
  ASSERT_EQ(add_merge_rule(left, right, again, ruletype), 0) << left;
}

}  // namespace

TEST_F(ApplyRules, EmptySourceAndEmptyTable) {
  memcpy(ordrules_string_buffer, "old text", 9);
  ordrules_string_buffer_used_bytes = 8;
  EXPECT_EQ(apply(""), "");
  EXPECT_EQ(ordrules_string_buffer[0], '\0');
  EXPECT_EQ(ordrules_string_buffer_used_bytes, 0);
  EXPECT_EQ(apply("unchanged \xE4\xFF"), "unchanged \xE4\xFF");
}

TEST_F(ApplyRules, FirstMatchingRuleWins) {
  add("a", "1");
  add("ab", "2");
  add("a", "3", 0, 1);  // never tried: the char rule always matches first
  EXPECT_EQ(apply("ab"), "1b");
}

TEST_F(ApplyRules, StringRuleNeedsItsWholeLeftSide) {
  add("abc", "X");
  EXPECT_EQ(apply("ab"), "ab");
  EXPECT_EQ(apply("abcab"), "Xab");
}

TEST_F(ApplyRules, CatchAllRulesComeAfterTheBucket) {
  add("a.", "C");   // catch-all, added first
  add("ab", "S");   // string rule in the bucket of a
  EXPECT_EQ(apply("ab ac"), "S C");
}

TEST_F(ApplyRules, RegexpRules) {
  struct Case {
    const char *left, *right;
    const char *key, *result;
  };
  const Case cases[] = {
      {"a+", "[&]", "aab", "[aa]b"},
      {"x$", "Y", "xxax", "xxaY"},
      {"(b)(c)?", "<\\2\\1>", "abcab", "a<cb>a<b>"},
      {"a|b", "B", "xxb", "xxB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.left);
    ordrules_test_reset();
    add(c.left, c.right, 0, 3);
    EXPECT_EQ(apply(c.key), c.result);
  }
}

// A match that regexec finds behind the position, as it can for a left side
// with an alternative that the leading caret does not anchor, is no match
// there: its trace line ends as for a failed compare, and no byte is lost.
TEST_F(ApplyRules, MatchBehindThePositionIsNoMatch) {
  add("\\[+|[&\\\\]+", "-", 0, 2);
  EXPECT_EQ(apply("^ [ {&ab"), "^ - {-ab");
  start_trace();
  EXPECT_EQ(apply("x&"), "x-");
  EXPECT_EQ(log_text(),
            "Mappings: (compare `x&' :bregexp `^\\[+|[&\\\\]+')\n"
            "Mappings: (compare `&' :bregexp `^\\[+|[&\\\\]+') match!\n");
}

TEST_F(ApplyRules, EmptyMatchCountsAsNoMatch) {
  start_trace();
  add("x*", "-", 0, 3);
  add("y?", "+", 1, 3);
  ordrules_msg_buffer_ptr = 0;
  EXPECT_EQ(apply("a"), "a");
  EXPECT_EQ(log_text(),
            "Mappings: (compare `a' :eregexp `^x*')\n"
            "Mappings: (compare `a' :eregexp `^y?')\n");
  ordrules_msg_logging = 0;
  EXPECT_EQ(apply("axxyb"), "a-+b");
}

TEST_F(ApplyRules, AgainRescansTheReplacementAndTheRest) {
  add("a", "b", 1);
  add("b", "c");
  EXPECT_EQ(apply("xab"), "xcc");
  EXPECT_EQ(ordrules_string_buffer_used_bytes, 3);
}

TEST_F(ApplyRules, AgainAcrossTheSeam) {
  add("a", "b", 1, 1);  // string rule with again
  add("bb", "B", 0, 1);
  EXPECT_EQ(apply("ab"), "B");
  ordrules_test_reset();
  add("a(c)", "b\\1", 1, 3);  // regexp rule with again
  add("bcd", "Y");
  EXPECT_EQ(apply("zacd"), "zY");
}

TEST_F(ApplyRules, LongRescanIsNotCorrupted) {
  add("a", "b", 1);
  add("b", "c");
  std::string tail(300, 'b');
  EXPECT_EQ(apply("xa" + tail + "z"), "xc" + std::string(300, 'c') + "z");
}

// Each again re-scan is one more turn of the loop: a chain of them has no
// depth limit.
TEST_F(ApplyRules, AgainChainsHaveNoDepthLimit) {
  add("a", "b", 1, 4);
  add("b", "c");
  EXPECT_EQ(apply(std::string(40, 'a')), std::string(40, 'c'));
  EXPECT_EQ(apply(std::string(1500, 'a')), std::string(1023, 'c'));
}

// Re-scans that begin at one output position end: the rules below are each
// again the first to match at the start of their own replacement.
TEST_F(ApplyRules, AgainRescansAtOnePositionEnd) {
  struct Case {
    const char *left, *right;
    std::string key, result;
  };
  const Case cases[] = {
      {"a", "a", "aqa", "aQa"},
      // Sixteen re-scans at the start, each one b longer; then the rule
      // applies as written and the scan goes on behind it.
      {"a", "ab", "a", "a" + std::string(17, 'b')},
      // Each a the output reaches starts a chain of its own, until the
      // output is full.
      {"a", "aa", "a", std::string(1023, 'a')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.right);
    ordrules_test_reset();
    add(c.left, c.right, 1, 1);
    add("q", "Q");
    EXPECT_EQ(apply(c.key), c.result);
  }
}

// The re-scan text is the replacement and the whole rest of the text behind
// the match, also what the output could not hold, and "$" matches only at
// its end; beyond the bound of a re-scan text its end is cut.
TEST_F(ApplyRules, RescanSeesTheWholeRestOfTheText) {
  add("a", "A", 1, 4);
  add("x+", "", 0, 3);
  add("z$", "Z", 0, 3);
  // The re-scan text: "A", the x's, "yz"; the longest that fits is exact.
  for (size_t xs : {1100, RESCAN_TEXT_MAX - 3}) {
    SCOPED_TRACE(xs);
    EXPECT_EQ(apply("a" + std::string(xs, 'x') + "yz"), "AyZ");
  }
  EXPECT_EQ(apply("a" + std::string(RESCAN_TEXT_MAX - 2, 'x') + "yz"), "Ay");
}

TEST_F(ApplyRules, NulReplacementEndsTheText) {
  add("a", "", 0, 4);
  EXPECT_EQ(apply("bac"), "b");
  EXPECT_EQ(ordrules_string_buffer_used_bytes, 1);
  EXPECT_EQ(merge_key("bac"), "b");
}

TEST_F(ApplyRules, TraceLinesOfTriedRules) {
  add("a", "b", 0, 0);    // char
  add("cd", "x", 0, 0);   // string
  add("ce", "y", 0, 1);   // string, tried only where cd failed
  add("d+", "D", 0, 3);   // catch-all regexp, e
  add("\\.", "P", 0, 2);  // regexp in the bucket of the dot, b
  start_trace();
  EXPECT_EQ(apply("ace.fd"), "byPfD");
  EXPECT_EQ(log_text(),
            "Mappings: (compare `ace.fd' :char `a') match!\n"
            "Mappings: (compare `ce.fd' :string `ce') match!\n"
            "Mappings: (compare `.fd' :bregexp `^\\.') match!\n"
            "Mappings: (compare `fd' :eregexp `^d+')\n"
            "Mappings: (compare `d' :eregexp `^d+') match!\n");
}

// A bucket of several rules is entered at the first rule that can match the
// byte behind the bucket's byte; a regexp rule there is still tried, and
// traced, whatever that byte is, and a one-byte string rule matches there.
TEST_F(ApplyRules, ManyRulesOfOneBucket) {
  add(".a", "A", 0, 1);
  add(".ab", "-", 0, 1);  // never: .a comes first
  add("\\.b+", "B", 0, 3);
  add(".c", "C", 0, 1);
  add(".c", "-", 0, 1);   // never: the first .c comes first
  add(",a", "E", 0, 1);
  add(",", "F", 0, 1);    // one byte: matches whatever follows
  add(",b", "-", 0, 1);   // never: , comes first
  struct Case {
    const char *key, *result, *trace;
  };
  const Case cases[] = {
      {".ab", "Ab", "Mappings: (compare `.ab' :string `.a') match!\n"},
      {".bb", "B", "Mappings: (compare `.bb' :eregexp `^\\.b+') match!\n"},
      {".c", "C", "Mappings: (compare `.c' :eregexp `^\\.b+')\n"
                  "Mappings: (compare `.c' :string `.c') match!\n"},
      {"x.\xA4.", "x.\xA4.", "Mappings: (compare `.\xA4.' :eregexp `^\\.b+')\n"
                             "Mappings: (compare `.' :eregexp `^\\.b+')\n"},
      {",a,b,", "EFbF", "Mappings: (compare `,a,b,' :string `,a') match!\n"
                        "Mappings: (compare `,b,' :string `,') match!\n"
                        "Mappings: (compare `,' :string `,') match!\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(apply(c.key), c.result) << c.key;
    start_trace();
    EXPECT_EQ(apply(c.key), c.result) << c.key;
    EXPECT_EQ(log_text(), c.trace) << c.key;
    ordrules_msg_logging = 0;
  }
}

TEST_F(ApplyRules, OutputIsCutToTheBuffer) {
  struct Case {
    const char *name;
    const char *left, *right;
    int again, ruletype;
    std::string key, full;  // full: the text the rules would give unbounded
  };
  const std::string hundred(100, 'w');
  const Case cases[] = {
      {"copied bytes", "q", "Q", 0, 0, std::string(2000, 'k'), std::string(2000, 'k')},
      {"char rule", "k", "K", 0, 0, std::string(2000, 'k'), std::string(2000, 'K')},
      {"string rule", "x", hundred.c_str(), 0, 1, std::string(20, 'x'), [&] {
         std::string s;
         for (int i = 0; i < 20; ++i) s += hundred;
         return s;
       }()},
      {"expansion", "(ab)", "&\\1&\\1&\\1&\\1&\\1&", 0, 3, [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "ab";
         return s;
       }(), [] {
         std::string s;
         for (int i = 0; i < 100 * 11; ++i) s += "ab";
         return s;
       }()},
      {"rescan", "a", "bbbb", 1, 1, std::string(1020, 'x') + "ab" + std::string(10, 'b'),
       std::string(1020, 'x') + std::string(14, 'b')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ordrules_test_reset();
    add(c.left, c.right, c.again, c.ruletype);
    std::string expected = c.full.substr(0, OUTPUT_BUFFER_SIZE - 1);
    EXPECT_EQ(apply(c.key), expected);
    EXPECT_EQ(ordrules_string_buffer_used_bytes, OUTPUT_BUFFER_SIZE - 1);
    EXPECT_EQ(merge_key(c.key), expected);
  }
}

TEST_F(ApplyRules, CutRescanStillRewritesWhatFits) {
  add("a", "b", 1);
  add("b", "c");
  std::string key = std::string(1020, 'x') + "ab" + std::string(10, 'b');
  EXPECT_EQ(apply(key), std::string(1020, 'x') + "ccc");
}

TEST_F(ApplyRules, HighBytesMatchOneByOneUnderAUtf8Locale) {
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  add(".b", "X", 0, 3);
  add("[\xE4\xF6]+", "<&>", 0, 3);
  add("\xFC", "ue", 0, 1);
  std::string ae_b = "\xC3\xA4" "b";  // UTF-8 a-umlaut, then b
  EXPECT_EQ(apply(ae_b), "\xC3X");
  EXPECT_EQ(apply("z\xE4\xF6\xE4z\xFC"), "z<\xE4\xF6\xE4>zue");
  setlocale(LC_ALL, "C");
}
