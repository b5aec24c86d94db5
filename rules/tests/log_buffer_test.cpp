// The engine's log: growth of its block, the appends and the resets that the
// Lisp side makes.
#include <climits>
#include <string>
#include <vector>

#include "engine_fixture.h"

using LogBuffer = Engine;

// Appending nothing still creates the block: 1024 bytes, of which one is kept for the NUL, leaving
// 1023 free.
TEST_F(LogBuffer, EmptyAppendAllocatesTheFirstBlock) {
  for (int use_logc : {0, 1}) {
    ordrules_test_reset();
    if (use_logc)
      logc('\0');
    else
      logs("");
    ASSERT_NE(ordrules_msg_buffer, nullptr);
    EXPECT_EQ(ordrules_msg_buffer_ptr, 0);
    EXPECT_EQ(ordrules_msg_buffer[0], '\0');
    EXPECT_EQ(ordrules_test_log_block_size(), 1024);
    EXPECT_EQ(ordrules_test_log_free_room(), 1023);
  }
}

TEST_F(LogBuffer, GrowsByDoubling) {
  struct Case {
    std::vector<size_t> appends;
    int block;
    int free_room;
  };
  // Free room is the block less the text and its NUL: 5000 bytes need 5001, so 1024 doubles three
  // times to 8192, and 8192 - 5000 - 1 leaves 3191.
  const Case cases[] = {
      {{1023}, 1024, 0},
      {{1023, 1}, 2048, 1023},
      {{1024}, 2048, 1023},
      {{5000}, 8192, 3191},
  };
  for (const Case &c : cases) {
    ordrules_test_reset();
    std::string expected;
    char fill = 'a';
    for (size_t n : c.appends) {
      // Each append gets its own letter, so bytes written at a wrong place would show in the
      // comparison.
      std::string text(n, fill++);
      logs(text.c_str());
      expected += text;
    }
    SCOPED_TRACE(c.appends.size() == 1 ? std::to_string(c.appends[0]) : "1023 then 1");
    EXPECT_EQ(ordrules_test_log_block_size(), c.block);
    EXPECT_EQ(ordrules_test_log_free_room(), c.free_room);
    EXPECT_EQ(log_text(), expected);
    EXPECT_EQ(ordrules_msg_buffer[ordrules_msg_buffer_ptr], '\0');
  }
}

TEST_F(LogBuffer, AppendsBytesAndDecimals) {
  logs("n=");
  logi(0);
  logc(' ');
  logi(-1);
  logc(' ');
  logi(INT_MAX);
  logc(' ');
  // The smallest int has no positive counterpart in an int, so its digits cannot come from simply
  // negating it.
  logi(INT_MIN);
  logc(0xE4);  // only the low byte counts
  logc(0x100 + 'z');
  EXPECT_EQ(log_text(), "n=0 -1 2147483647 -2147483648\xE4z");
}

TEST_F(LogBuffer, LoweredLengthRestartsTheText) {
  logs("ORDRULES: first line\n");
  ordrules_msg_buffer_ptr = 0;
  logs("new\n");
  EXPECT_EQ(log_text(), "new\n");
  // Read up to the NUL: the append must end its text itself, or the rest of the longer first line
  // would still follow.
  EXPECT_EQ(std::string(ordrules_msg_buffer), "new\n");
}

// The Lisp side may only lower the length; a value below 0 counts as 0, and
// one above the text as the text's length, so nothing is written outside
// the block.
TEST_F(LogBuffer, LengthOutsideTheTextIsTakenAtItsBounds) {
  logs("abcdef");
  ordrules_msg_buffer_ptr = -16;
  logs("xy");
  EXPECT_EQ(log_text(), "xy");
  ordrules_msg_buffer_ptr = 5000;
  logs("z");
  EXPECT_EQ(log_text(), "xyz");
  ordrules_msg_buffer_ptr = INT_MIN;
  logs("0");
  EXPECT_EQ(log_text(), "0");
  EXPECT_EQ(ordrules_test_log_block_size(), 1024);
}

// A null pointer also restarts the length at 0, though the test does not lower it; the new block
// keeps the reached 2048 bytes instead of going back to 1024.
TEST_F(LogBuffer, NullPointerStartsABlockOfTheReachedSize) {
  logs(std::string(1500, 'x').c_str());
  ASSERT_EQ(ordrules_test_log_block_size(), 2048);
  char *old = ordrules_msg_buffer;
  ordrules_msg_buffer = nullptr;  // the Lisp side lets go of the block, then frees it
  free(old);
  logs("fresh");
  ASSERT_NE(ordrules_msg_buffer, nullptr);
  EXPECT_EQ(log_text(), "fresh");
  EXPECT_EQ(ordrules_test_log_block_size(), 2048);
  EXPECT_EQ(ordrules_test_log_free_room(), 2047 - 5);
}

TEST_F(LogBuffer, AppendThatCannotGrowIsDropped) {
  ordrules_test_fail_allocation(1);
  logs("lost");
  EXPECT_EQ(ordrules_msg_buffer, nullptr);
  EXPECT_EQ(ordrules_msg_buffer_ptr, 0);

  std::string full(1023, 'f');
  logs(full.c_str());
  ordrules_test_fail_allocation(1);
  logs("lost too");
  EXPECT_EQ(log_text(), full);
  EXPECT_EQ(ordrules_test_log_block_size(), 1024);
  logs("+kept");
  EXPECT_EQ(log_text(), full + "+kept");

  ordrules_test_reset();
  ordrules_test_log_block_limit(2048);
  logs(full.c_str());
  logs(full.c_str());
  logs("lost");  // 2050 bytes with the NUL
  EXPECT_EQ(log_text(), full + full);
  EXPECT_EQ(ordrules_test_log_block_size(), 2048);
  ordrules_msg_buffer_ptr = 10;  // room behind the text again
  logs(full.c_str());
  EXPECT_EQ(log_text(), full.substr(0, 10) + full);
}
