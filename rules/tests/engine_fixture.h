// Shared fixture of the engine tests: every test starts from the state at
// program load and can read the log and keys as strings.
#ifndef ENGINE_FIXTURE_H
#define ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ordrules_internal.h"
#include "ordrules_test_hooks.h"

// The two notes of an implicit initialization, which makes eight sort tables.
inline const std::string IMPLICIT_INITIALIZATION =
    "ORDRULES: Performing implicit initialization.\n"
    "ORDRULES: Initializing 8 Sort Tables.\n";

class Engine : public ::testing::Test {
 protected:
  void SetUp() override { ordrules_test_reset(); }
  void TearDown() override { ordrules_test_reset(); }

  // Turns the trace on and empties the log: log_text() then shows what follows.
  static void start_trace() {
    ordrules_msg_logging = 1;
    ordrules_msg_buffer_ptr = 0;
  }
  // The log text as the Lisp side reads it.
  static std::string log_text() {
    return ordrules_msg_buffer ? std::string(ordrules_msg_buffer, ordrules_msg_buffer_ptr)
                               : std::string();
  }
  static std::string take(char *key) {
    std::string s = key ? key : "<null>";
    free(key);
    return s;
  }
  static std::string merge_key(const std::string &key) { return take(gen_mergekey(key.c_str())); }
  static std::string sort_key(const std::string &key, int run) {
    return take(gen_sortkey(key.c_str(), run));
  }
  // The trace lines that the merge key of key writes, the trace started
  // afresh, once the key itself is checked against result.
  static std::string merge_trace(const std::string &key, const std::string &result) {
    start_trace();
    EXPECT_EQ(merge_key(key), result) << key;
    return log_text();
  }
  static std::string output_buffer() {
    return std::string(ordrules_string_buffer, ordrules_string_buffer_used_bytes);
  }
};

#endif
