// Sort and merge keys: implicit initialization, the returned copies, the
// output buffer, passes outside the tables and the key trace lines.
#include <string>

#include "engine_fixture.h"

using KeyGeneration = Engine;

// Sort tables appear at the first sort key, whatever its run; the second key leaves the log as it
// was, so they are made only once.
TEST_F(KeyGeneration, FirstSortKeyInitializesImplicitly) {
  EXPECT_EQ(sort_key("Key", 3), "Key");
  EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION);
  EXPECT_EQ(sort_key("Key", 0), "Key");
  EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION);
}

// Merge rules live outside the SortRules array, so a merge key leaves that pointer null and writes
// no note.
TEST_F(KeyGeneration, MergeKeyNeedsNoInitialization) {
  EXPECT_EQ(merge_key("Key"), "Key");
  EXPECT_EQ(log_text(), "");
  EXPECT_EQ(SortRules, nullptr);
}

// Both results are held at once: first must still read "bb" after the second call has overwritten
// the shared buffer. The caller frees each, the empty one too.
TEST_F(KeyGeneration, ResultIsAFreshCopyAndTheBufferHoldsTheNewest) {
  ASSERT_EQ(add_merge_rule("a", "b", 0, 0), 0);
  char *first = gen_mergekey("aa");
  char *second = gen_mergekey("xyz");
  EXPECT_STREQ(first, "bb");
  EXPECT_STREQ(second, "xyz");
  EXPECT_EQ(output_buffer(), "xyz");
  EXPECT_EQ(ordrules_string_buffer_used_bytes, 3);
  free(first);
  free(second);
  char *empty = gen_mergekey("");
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(ordrules_string_buffer_used_bytes, 0);
  free(empty);
}

// The byte x has no rule to try, so "xa" gives one compare line, for its a. An empty key gives its
// mapping line alone.
TEST_F(KeyGeneration, TraceLines) {
  ASSERT_EQ(initialize(2), 2);
  ASSERT_EQ(add_sort_rule(1, "b", "c", 0, 0), 0);
  ASSERT_EQ(add_merge_rule("a", "b", 0, 0), 0);
  start_trace();
  EXPECT_EQ(merge_key("xa"), "xb");
  EXPECT_EQ(sort_key("b", 1), "c");
  EXPECT_EQ(sort_key("", 0), "");
  EXPECT_EQ(merge_key(""), "");
  EXPECT_EQ(log_text(),
            "Mappings: (compare `a' :char `a') match!\n"
            "Mappings: (merge-mapping `xa') -> `xb'.\n\n"
            "Mappings: (compare `b' :char `b') match!\n"
            "Mappings: (sort-mapping `b' :run 1) -> `c'.\n\n"
            "Mappings: (sort-mapping `' :run 0) -> `'.\n\n"
            "Mappings: (merge-mapping `') -> `'.\n\n");
}

// As an automatic rule " +" is a regexp, so three blanks shrink to one. The switch governs trace
// lines; the initialization notes are written either way.
TEST_F(KeyGeneration, SwitchOffGivesTheSameKeysAndOnlyNotes) {
  for (int logging : {1, 0}) {
    ordrules_test_reset();
    ordrules_msg_logging = logging;
    ASSERT_EQ(add_sort_rule(0, "ae", "a", 0, 0), 0);
    ASSERT_EQ(add_merge_rule(" +", " ", 0, 0), 0);
    EXPECT_EQ(sort_key("aeb", 0), "ab");
    EXPECT_EQ(merge_key("a   b"), "a b");
    if (!logging) {
      EXPECT_EQ(log_text(), IMPLICIT_INITIALIZATION);
    }
  }
}

TEST_F(KeyGeneration, RunOutsideTheTablesReturnsTheKeyUnchanged) {
  ASSERT_EQ(add_sort_rule(0, "a", "b", 0, 0), 0);
  // Proves that the rule of run 0 works, so "ab" coming back below, not "bb", means that no table
  // was used. With eight tables, run 8 is the first one past the end.
  EXPECT_EQ(sort_key("aaaa", 0), "bbbb");
  start_trace();
  for (int run : {8, -1, 1000}) {
    SCOPED_TRACE(run);
    EXPECT_EQ(sort_key("ab", run), "ab");
    EXPECT_EQ(output_buffer(), "ab");
    EXPECT_EQ(ordrules_string_buffer_used_bytes, 2);
  }
  EXPECT_EQ(log_text(),
            "Mappings: (sort-mapping `ab' :run 8) -> `ab'.\n\n"
            "Mappings: (sort-mapping `ab' :run -1) -> `ab'.\n\n"
            "Mappings: (sort-mapping `ab' :run 1000) -> `ab'.\n\n");
  // A key that is only copied is bounded as well: the last byte of the buffer is kept for the NUL.
  std::string long_key(1500, 'k');
  EXPECT_EQ(sort_key(long_key, 9), long_key.substr(0, OUTPUT_BUFFER_SIZE - 1));
  EXPECT_EQ(ordrules_string_buffer_used_bytes, OUTPUT_BUFFER_SIZE - 1);
}

// The rule with an empty left side must not fire on empty text. A null sort key still makes the
// tables, hence the notes between the two mapping lines.
TEST_F(KeyGeneration, NullKeyIsTheEmptyKey) {
  ASSERT_EQ(add_merge_rule("", "x", 0, 0), 0);
  start_trace();
  EXPECT_EQ(take(gen_mergekey(nullptr)), "");
  EXPECT_EQ(take(gen_sortkey(nullptr, 0)), "");
  EXPECT_EQ(output_buffer(), "");
  EXPECT_EQ(log_text(), "Mappings: (merge-mapping `') -> `'.\n\n" + IMPLICIT_INITIALIZATION +
                            "Mappings: (sort-mapping `' :run 0) -> `'.\n\n");
}

TEST_F(KeyGeneration, FailedCopyReturnsNull) {
  ASSERT_EQ(add_merge_rule("a", "b", 0, 0), 0);
  ordrules_test_fail_allocation(1);
  EXPECT_EQ(gen_mergekey("ab"), nullptr);
  // The key is complete in the shared buffer before its copy is allocated, so "bb" stands there
  // although the caller got null.
  EXPECT_EQ(output_buffer(), "bb");
  // The tables must exist before the failure is armed; otherwise it would hit their allocation,
  // which ends the process, and not the copy of the key.
  ASSERT_EQ(initialize(1), 1);
  ordrules_test_fail_allocation(1);
  EXPECT_EQ(gen_sortkey("ab", 0), nullptr);
  EXPECT_EQ(output_buffer(), "ab");
}
