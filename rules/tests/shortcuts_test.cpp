// The engine's shortcuts: a rule is not tried where its pattern cannot
// begin, a plain run of bytes of one set is matched without regexec, a
// template without "&" or a backslash is written as it stands, and while the
// trace is off the bytes that no rule needs to be tried for are copied,
// translated or dropped in a loop of their own. Each is checked against the
// library and the full loop doing all the work: no key and no trace line
// may change.
#include <clocale>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "ordrules_shortcuts.h"

using Shortcuts = Engine;

namespace {

// The bytes whose bit is set in the map of the first catch-all merge rule.
std::string map_of_first_catch_all_rule() {
  const Rule *rule = MergeRules.buckets[CATCH_ALL].first;
  std::string bytes;
  if (!rule) return "<no rule>";
  for (int c = 1; c < 256; ++c)
    if (in_byte_map(rule->shortcuts.first_bytes, static_cast<unsigned char>(c))) bytes += static_cast<char>(c);
  return bytes;
}

std::string all_bytes_but(const std::string &left_out) {
  std::string bytes;
  for (int c = 1; c < 256; ++c)
    if (left_out.find(static_cast<char>(c)) == std::string::npos) bytes += static_cast<char>(c);
  return bytes;
}

}  // namespace

TEST_F(Shortcuts, MapOfEachPattern) {
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);  // maps are of bytes all the same
  struct Case {
    const char *left;
    std::string expected;
  };
  const Case cases[] = {
      {" +", " "},
      {"^[ \t]+", "\t "},
      {"[ \t]+$", "\t "},
      {"[\xE4\xF6]+", "\xE4\xF6"},
      {"\xC3\xA4", "\xC3"},
      {"[^a]", all_bytes_but("a")},
      {".", all_bytes_but("")},
      // A match found behind the position is none, so an alternative
      // serves with the bytes of its branches.
      {"a|b", "ab"},
      {"(a)|b", "ab"},
      {"(ab|cd)x", "ac"},
      // Every byte stays possible where the match can be empty.
      {"x*", all_bytes_but("")},
      {"y?z?", all_bytes_but("")},
      {"$", all_bytes_but("")},
      {"a|x*", all_bytes_but("")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.left);
    ordrules_test_reset();
    ASSERT_EQ(add_merge_rule(c.left, "-", 0, 3), 0);
    EXPECT_EQ(map_of_first_catch_all_rule(), c.expected);
  }
  setlocale(LC_ALL, "C");
}

// Each rule set is applied to every text twice, once without shortcuts and
// once with them; keys and the whole log must agree.
TEST_F(Shortcuts, PassingOverChangesNoKeyAndNoTraceLine) {
  struct Rules {
    const char *name;
    std::vector<std::vector<const char *>> rules;  // left, right, again ("1"), ruletype
  };
  const Rules sets[] = {
      {"blank compression", {{" +", " ", "", "3"}, {"^[ \t]+", "", "1", "3"}, {"[ \t]+$", "", "1", "3"}}},
      {"alternation", {{"a|b", "<&>", "", "3"}, {"x|^y", "Y", "", "3"}, {"(c|d)e", "\\1", "", "3"}}},
      {"empty matches", {{"q*", "Q", "", "3"}, {"z?", "Z", "1", "3"}, {"$", "E", "", "3"}}},
      {"high bytes", {{"[\xE4\xF6\xFC]+", "[&]", "", "3"}, {"\xC3[\xA4\xB6]", "ae", "1", "3"},
                      {"\xDF", "ss", "", "1"}}},
      {"bracket first", {{"[a-c]+d", "#", "", "3"}, {"[^ a-z]", "_", "", "2"}, {"\\.x", ":", "", "3"}}},
      {"anchors and groups", {{"^the ", "", "1", "3"}, {"(o)\\1", "0", "", "3"}, {"s$", "S", "", "3"},
                              {"a", "b", "1", "4"}, {"b+", "B", "", "3"}}},
      {"plain runs", {{"[]x.]+", "<&>", "", "3"}, {"\\.+", "\\0\\1|", "", "3"}, {"\xE4+$", "E", "", "3"},
                      {"^o+", "0", "1", "3"}, {"\\++", "P", "", "2"}, {"[ \t]+$", "", "1", "3"}}},
      {"again runs", {{"a+", "b", "1", "3"}, {"b+", "c", "", "3"}, {"x+$", "a", "1", "3"}}},
      {"near runs", {{"[a-c]+", "R", "", "3"}, {"[^ ]+$", "N", "", "3"}, {"\\w+", "W", "", "3"},
                     {"e+x", "X", "", "3"}, {"[[:digit:]]+", "D", "", "3"}, {"u*", "U", "", "3"},
                     {"aa*a", "A", "", "3"}, {"o{1,2}", "O", "", "3"}, {"[ \t][ ]*", "_", "", "3"}}},
      {"spelt runs", {{"[[:blank:]]+", "_", "", "3"}, {"x{1,}", "X", "", "3"},
                      {"[[:punct:]][[:punct:]]*$", "P", "", "3"}, {"[[:upper:][:digit:]]+", "<&>", "", "3"},
                      {"[[:cntrl:]]+", "C", "", "3"}, {"oo*", "0", "1", "3"}, {"[[:space:]]{1,}$", "", "1", "3"},
                      {"^[[:alpha:]][[:alpha:]]*", "w", "", "3"}}},
      // A bucket's rule comes before a plain run of CATCH_ALL at its byte.
      {"bucket before plain run", {{" x", "X", "", "1"}, {" +", "_", "", "3"}}},
      // A rule filed under its escaped byte is tried at the other bytes in
      // the catch-all pass.
      {"escaped first byte", {{"\\.?x", "R", "", "3"}, {".", "-", "", "4"}, {"\\s+", "S", "", "3"},
                              {"[a-c]+", "C", "", "3"}, {"\\w", "W", "1", "3"}}},

      // Bytes decided by a char rule are translated without the rules while
      // the trace is off.
      {"char rules", {{"x.", "X", "", "3"}, {"x", "y", "", "4"}, {"a", "b", "", "4"}, {"ab", "Z", "", "1"},
                      {"c", "d", "1", "4"}, {"d", "e", "", "4"}, {"qq", "Q", "", "1"}, {"q", "", "", "4"}, {"\xE4", "ae", "", "1"},
                      {"[ ]+", "_", "", "3"}}},
      // And dropped, or translated, where the first rule is a string rule of
      // one byte to none or to one.
      {"one-byte string rules", {{" ", "", "", "0"}, {",", "", "", "1"}, {"-", "", "", "0"}, {"a", "x", "", "1"},
                                 {"e", "", "1", "1"}, {"o", "", "", "4"}, {"[ ,]+", "_", "", "3"}, {"b", "", "", "1"},
                                 {"bc", "B", "", "1"}}},
  };
  std::string every_byte;
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  const std::string every_byte_twice = every_byte + every_byte;
  const char *const texts[] = {
      "",  "a",  "  the  quick brown fox  ", "\tabc d\t", "xyab cde yx", "qqzq", "mood boots",
      "M\xFC" "ller Stra\xDF" "e", "K\xC3\xA4se \xC3\xB6l", "a.x b.y [c]", "the end s",
      "\xE4\xF6\xFCzz\xFC", "x]..x z ...", "+++a++ oo", "ab\xE4\xE4", "\xE4\xE4 ", "12 ab3 \t",
      every_byte.c_str(), every_byte_twice.c_str(), "xa xb abcq cd  x", "qx ab", "x", "a x",
      "Gauss-Seidel, Verfahren --,, e-e", ".x .y x.\t.\n z",
  };
  // Runs: 0 without shortcuts, trace on; 1 with shortcuts, trace on; 2 with
  // shortcuts, trace off (the quiet loop).
  for (const Rules &set : sets) {
    SCOPED_TRACE(set.name);
    std::string logs[3];
    std::vector<std::string> keys[3];
    for (int run = 0; run < 3; ++run) {
      ordrules_test_reset();
      ordrules_test_shortcuts(run > 0);
      ordrules_msg_logging = run < 2;
      for (const auto &r : set.rules)
        ASSERT_EQ(add_merge_rule(r[0], r[1], r[2][0] == '1', r[3][0] - '0'), 0) << r[0];
      ordrules_msg_logging = run < 2;
      for (const char *text : texts) keys[run].push_back(merge_key(text));
      logs[run] = log_text();
    }
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(keys[2], keys[0]);
    EXPECT_EQ(logs[2], "");
  }
}

TEST_F(Shortcuts, PlainRunsAreRecognized) {
  struct Case {
    const char *left;
    int byte_run;
  };
  const Case cases[] = {
      {" +", BYTE_RUN},        {"^[ \t]+", BYTE_RUN},       {"[ \t]+$", BYTE_RUN_TO_END},
      {"\\.+", BYTE_RUN},      {"[]x]+", BYTE_RUN},          {"\xE4+$", BYTE_RUN_TO_END},
      {"a+b", BYTE_RUN_NONE},  {"[a-c]+", BYTE_RUN_NONE},    {"[^a]+", BYTE_RUN_NONE},
      {"\\w+", BYTE_RUN_NONE}, {"a*", BYTE_RUN_NONE},
      {"a+$$", BYTE_RUN_NONE}, {"(a)+", BYTE_RUN_NONE},      {"a++", BYTE_RUN_NONE},
      {"[\\]+", BYTE_RUN_NONE}, {"a|b+", BYTE_RUN_NONE},
      // Other spellings of a run.
      {"[[:alpha:]]+", BYTE_RUN},      {"[[:blank:]]+", BYTE_RUN},       {" {1,}", BYTE_RUN},
      {"[ \t][ \t]*", BYTE_RUN},       {"^[[:blank:]]{1,}$", BYTE_RUN_TO_END},
      {"[ \t][ \t]*$", BYTE_RUN_TO_END}, {"\\.\\.*", BYTE_RUN},            {"[x[:digit:]]+", BYTE_RUN},
      {"[ \t][ ]*", BYTE_RUN_NONE},    {"a{1}", BYTE_RUN_NONE},          {"a{1,2}", BYTE_RUN_NONE},
      {"a{2,}", BYTE_RUN_NONE},        {"[[.a.]]+", BYTE_RUN_NONE},      {"[[=a=]]+", BYTE_RUN_NONE},
      {"aa*a", BYTE_RUN_NONE},         {"a*a", BYTE_RUN_NONE},           {"[[:alpha:]-]+", BYTE_RUN_NONE},
      {"[[]+", BYTE_RUN_NONE},         {"[^[:blank:]]+", BYTE_RUN_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.left);
    ordrules_test_reset();
    ASSERT_EQ(add_merge_rule(c.left, "-", 0, 3), 0);
    const Rule *rule = MergeRules.buckets[CATCH_ALL].first;
    if (!rule) rule = MergeRules.buckets[static_cast<unsigned char>(c.left[1])].first;  // "\\." rules
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->shortcuts.byte_run, c.byte_run);
  }
}

TEST_F(Shortcuts, PassedOverRuleStillWritesItsTraceLine) {
  ASSERT_EQ(add_merge_rule(" +", "_", 0, 3), 0);
  EXPECT_EQ(merge_trace("a b", "a_b"),
            "Mappings: (compare `a b' :eregexp `^ +')\n"
            "Mappings: (compare ` b' :eregexp `^ +') match!\n"
            "Mappings: (compare `b' :eregexp `^ +')\n"
            "Mappings: (merge-mapping `a b') -> `a_b'.\n\n");
}
