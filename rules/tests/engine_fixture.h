// Shared fixture of the engine tests: every test starts from the state at
// program load and can read the log and keys as strings.
#ifndef ENGINE_FIXTURE_H
#define ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ordrules_internal.h"

class Engine : public ::testing::Test {
 protected:
  void SetUp() override { ordrules_test_reset(); }
  void TearDown() override { ordrules_test_reset(); }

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
  static std::string output_buffer() {
    return std::string(ordrules_string_buffer, ordrules_string_buffer_used_bytes);
  }
};

#endif
