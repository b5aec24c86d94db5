// Template expansion: the element syntax, the room accounting and the
// results of nrxsub, rxsub_len, rxsub and the cutting expander.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "rxsub.h"

namespace {

// One register to set: its number and the start and end offsets of its match, the end exclusive.
struct Span {
  int reg;
  regoff_t so, eo;
};

struct Registers {
  regmatch_t r[10];
  // Registers not listed stay at -1, the value regexec gives to groups that took no part in a
  // match.
  Registers(std::initializer_list<Span> set) {
    for (regmatch_t &m : r) m.rm_so = m.rm_eo = -1;
    for (const Span &s : set) {
      r[s.reg].rm_so = s.so;
      r[s.reg].rm_eo = s.eo;
    }
  }
};

// Must be at least the largest room and the longest written text in the tables: padded() subtracts
// from it in unsigned arithmetic, which would wrap for a longer text.
constexpr size_t kArea = 16;

// Runs nrxsub over an area filled with '#', so that bytes it does not write
// show, and returns the area.
std::string expand(const char *tmpl, const Registers &regs, const char *source, size_t room,
                   int *result) {
  char area[kArea];
  memset(area, '#', sizeof area);
  *result = nrxsub(tmpl, regs.r, source, area, room);
  // The explicit size keeps NUL bytes and what follows them, so a missing terminator shows as '#'.
  return std::string(area, sizeof area);
}

std::string padded(const std::string &written) {
  return written + std::string(kArea - written.size(), '#');
}

}  // namespace

TEST(Rxsub, TemplateTable) {
  using S = std::string;
  struct Case {
    const char *tmpl, *source;
    Registers regs;
    size_t room;
    // 0 is success, 1 a null argument or no room at all, 2 too little room, 3 a source that ends
    // inside a register.
    int result;
    S written;  // the bytes written at the start of the area, NULs included
    // The bytes a full expansion needs, its NUL included, whatever the room.
    int len;
  };
  // "ab&" with "xyz" needs 2 + 3 + 1 = 6 bytes. With room 5 the register is not begun, since its 3
  // bytes would leave no place for the NUL, and "ab" stays without one. "&ab" with the same room
  // does write all five bytes before the NUL fails to fit. A register longer than its source is
  // filled up with NULs: 5 bytes from "abc" give "abc" and two NULs, with result 3. A backslash
  // before "n", or at the end of the template, is kept.
  const Case cases[] = {
      {"x&y", "abcdef", {{0, 0, 3}}, 6, 0, S("xabcy\0", 6), 6},
      {"\\2 \\1", "ab cd", {{0, 0, 5}, {1, 0, 2}, {2, 3, 5}}, 6, 0, S("cd ab\0", 6), 6},
      {"a\\\\b\\&c\\n", "z", {{0, 0, 1}}, 8, 0, S("a\\b&c\\n\0", 8), 8},
      {"x\\", "z", {{0, 0, 1}}, 3, 0, S("x\\\0", 3), 3},
      {"(\\3)", "ab", {{0, 0, 2}, {1, 0, 1}}, 3, 0, S("()\0", 3), 3},
      {"\\10", "ab", {{0, 0, 2}, {1, 0, 2}}, 4, 0, S("ab0\0", 4), 4},
      {"\\\\1", "q", {{0, 0, 1}, {1, 0, 1}}, 3, 0, S("\\1\0", 3), 3},
      {"\\0&", "pq", {{0, 0, 2}}, 5, 0, S("pqpq\0", 5), 5},
      {"", "q", {{0, 0, 1}}, 1, 0, S("\0", 1), 1},
      {"ab&", "xyz", {{0, 0, 3}}, 6, 0, S("abxyz\0", 6), 6},
      {"ab&", "xyz", {{0, 0, 3}}, 16, 0, S("abxyz\0", 6), 6},
      {"ab&", "xyz", {{0, 0, 3}}, 5, 2, "ab", 6},
      {"ab&", "xyz", {{0, 0, 3}}, 2, 2, "ab", 6},
      {"ab&", "xyz", {{0, 0, 3}}, 1, 2, "a", 6},
      {"ab&", "xyz", {{0, 0, 3}}, 0, 1, "", 6},
      {"&ab", "xyz", {{0, 0, 3}}, 5, 2, "xyzab", 6},
      {"ab\\1", "xy", {{0, 0, 2}, {1, 1, 1}}, 2, 2, "ab", 3},
      {"&", "abc", {{0, 0, 5}}, 6, 3, S("abc\0\0", 5), 6},
      {"&!", "abc", {{0, 0, 5}}, 4, 2, "", 7},
      {"\xE4&\xFF", "b", {{0, 0, 1}}, 4, 0, S("\xE4" "b\xFF\0", 4), 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tmpl) + " room " + std::to_string(c.room));
    int result;
    EXPECT_EQ(expand(c.tmpl, c.regs, c.source, c.room, &result), padded(c.written));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rxsub_len(c.tmpl, c.regs.r), c.len);
  }
}

TEST(Rxsub, NullArguments) {
  Registers regs{{0, 0, 1}};
  char out[4] = "##";
  EXPECT_EQ(nrxsub(nullptr, regs.r, "a", out, 4), 1);
  EXPECT_EQ(nrxsub("&", nullptr, "a", out, 4), 1);
  EXPECT_EQ(nrxsub("&", regs.r, nullptr, out, 4), 1);
  EXPECT_EQ(nrxsub("&", regs.r, "a", nullptr, 4), 1);
  EXPECT_STREQ(out, "##");
  // 0 cannot be mistaken for a length, because even an empty template needs 1 byte for its NUL.
  EXPECT_EQ(rxsub_len(nullptr, regs.r), 0);
  EXPECT_EQ(rxsub_len("&", nullptr), 0);
  // A non-null start value shows that the refused calls leave the caller's pointer alone.
  char *block = out;
  EXPECT_EQ(rxsub(nullptr, regs.r, "a", &block), 1);
  EXPECT_EQ(rxsub("&", regs.r, "a", nullptr), 1);
  EXPECT_EQ(block, out);
}

TEST(Rxsub, AllocatesExactlyTheNeededBlock) {
  Registers regs{{0, 0, 2}, {1, 1, 2}};
  char *block = nullptr;
  EXPECT_EQ(rxsub("<&|\\1>", regs.r, "pq", &block), 0);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "<pq|q>");
  // The block comes from malloc and belongs to the caller after a successful call.
  free(block);
}

TEST(Rxsub, RegistersOutsideTheSourceAreNotRead) {
  // Ends before it starts: counted as unset. Starts beyond the NUL: nothing
  // of it is read, and the expansion stops as for a short source.
  Registers backwards{{0, 0, 1}, {1, 2, 1}};
  int result;
  EXPECT_EQ(expand("[\\1]", backwards, "ab", 8, &result), padded(std::string("[]\0", 3)));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rxsub_len("[\\1]", backwards.r), 3);

  Registers beyond{{0, 0, 1}, {1, 50, 52}};
  // The register claims 52 - 50 = 2 bytes, so two NULs follow the "[", and the "]" is never
  // reached.
  EXPECT_EQ(expand("[\\1]", beyond, "ab", 8, &result), padded(std::string("[\0\0", 3)));
  EXPECT_EQ(result, 3);
}

TEST(Rxsub, CutExpansionFillsTheRoomAndEndsWithNul) {
  struct Case {
    const char *tmpl, *source;
    Registers regs;
    size_t room;
    std::string written;
    size_t count;
  };
  // Unlike nrxsub, the cutting expander splits a register: "ab&" in room 5 gives "abxy" and a NUL.
  // The count leaves the NUL out, so room 1 gives 0 with a NUL written, while room 0 also gives 0
  // but writes nothing. A source that ends early stops the expansion, so the "!" is dropped.
  const Case cases[] = {
      {"ab&", "xyz", {{0, 0, 3}}, 16, std::string("abxyz\0", 6), 5},
      {"ab&", "xyz", {{0, 0, 3}}, 5, std::string("abxy\0", 5), 4},
      {"&ab", "xyz", {{0, 0, 3}}, 2, std::string("x\0", 2), 1},
      {"&ab", "xyz", {{0, 0, 3}}, 1, std::string("\0", 1), 0},
      {"&ab", "xyz", {{0, 0, 3}}, 0, "", 0},
      {"&!", "abc", {{0, 0, 5}}, 16, std::string("abc\0", 4), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tmpl) + " room " + std::to_string(c.room));
    char area[kArea];
    memset(area, '#', sizeof area);
    EXPECT_EQ(rxsub_cut(c.tmpl, c.regs.r, c.source, area, c.room), c.count);
    EXPECT_EQ(std::string(area, sizeof area), padded(c.written));
  }
}
