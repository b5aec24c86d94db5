// Unit tests of the regex wrappers, with malloc wrapped at link time
// (-Wl,--wrap=malloc) so the tests see the sizes asked for and can make an
// allocation fail.
#include "regexi.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Every call through the wrapper overwrites this, so a test has to read it before anything else
// allocates.
size_t last_malloc_size = 0;
bool fail_next_malloc = false;
}  // namespace

extern "C" void *__real_malloc(size_t size);
// The linker sends references to malloc here and resolves __real_malloc to the library's own. The
// size is recorded even for a request that is then refused.
extern "C" void *__wrap_malloc(size_t size) {
  last_malloc_size = size;
  if (fail_next_malloc) {
    // Cleared before returning, so one request fails and later ones succeed again.
    fail_next_malloc = false;
    return nullptr;
  }
  return __real_malloc(size);
}

namespace {

std::string error_text(int code, const regex_t *preg) {
  // Zeroed so that an 80 left by an earlier call cannot satisfy the check below.
  last_malloc_size = 0;
  char *text = mregerror(code, preg);
  EXPECT_NE(text, nullptr);
  EXPECT_EQ(last_malloc_size, 80u) << "code " << code;
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

// Owns one compiled record for the length of a test. The order of the fields matters: preg is set
// to null before the initializer of code runs mregcomp, which stores the record in preg. Declared
// the other way round, the null would overwrite the stored address.
struct Compiled {
  regex_t *preg = nullptr;
  int code;
  Compiled(const char *pattern, int cflags) : code(mregcomp(&preg, pattern, cflags)) {}
  ~Compiled() {
    // Null when the record could not be allocated; regfree must not be given that.
    if (preg) mregfree(preg);
  }
};

TEST(MregerrorTest, KnownCodesGiveTheLibraryTextInEightyBytes) {
  for (int code = REG_NOERROR; code <= REG_ERPAREN; ++code) {
    char expected[MREGERROR_TEXT_SIZE];
    regerror(code, nullptr, expected, sizeof expected);
    EXPECT_EQ(error_text(code, nullptr), expected);
  }
  EXPECT_EQ(error_text(REG_NOMATCH, nullptr), "No match");
}

// The longest text, for INT_MIN, has 38 bytes of wording and 11 of number, so none is cut at 79.
TEST(MregerrorTest, CodesOutsideTheLibraryRangeAreReportedUnknown) {
  const struct {
    int code;
    const char *text;
  } cases[] = {
      {-1, "Unknown regular expression error code -1"},
      {REG_ERPAREN + 1, "Unknown regular expression error code 17"},
      {INT_MAX, "Unknown regular expression error code 2147483647"},
      {INT_MIN, "Unknown regular expression error code -2147483648"},
  };
  for (const auto &c : cases) EXPECT_EQ(error_text(c.code, nullptr), c.text);
}

TEST(MregerrorTest, ReturnsNullWhenNoMemoryIsLeft) {
  fail_next_malloc = true;
  EXPECT_EQ(mregerror(REG_NOMATCH, nullptr), nullptr);
}

TEST(MregcompTest, GroupsAreReportedInTheRegisters) {
  Compiled re("b(c+)d", REG_EXTENDED);
  ASSERT_EQ(re.code, 0);
  ASSERT_NE(re.preg, nullptr);
  EXPECT_EQ(last_malloc_size, sizeof(regex_t));
  EXPECT_EQ(re.preg->re_nsub, 1u);

  regmatch_t m[3];
  // In "abccde" the whole match "bccd" covers offsets 1 to 5, end excluded, and the group "cc"
  // covers 2 to 4.
  ASSERT_EQ(regexec(re.preg, "abccde", 2, m, 0), 0);
  EXPECT_EQ(m[0].rm_so, 1);
  EXPECT_EQ(m[0].rm_eo, 5);
  EXPECT_EQ(m[1].rm_so, 2);
  EXPECT_EQ(m[1].rm_eo, 4);

  // Filled with a pattern so that the -1 offsets below must come from regexec: the expression has
  // one group, which leaves the third register without a counterpart.
  std::memset(m, 0x55, sizeof m);
  ASSERT_EQ(regexec(re.preg, "abccde", 3, m, 0), 0);
  EXPECT_EQ(m[2].rm_so, -1);
  EXPECT_EQ(m[2].rm_eo, -1);

  EXPECT_EQ(regexec(re.preg, "abde", 3, m, 0), REG_NOMATCH);
}

TEST(MregcompTest, NotBolStopsACaretFromMatchingTheFirstByte) {
  Compiled re("^ab", REG_EXTENDED);
  ASSERT_EQ(re.code, 0);
  regmatch_t m[1];
  EXPECT_EQ(regexec(re.preg, "abc", 1, m, 0), 0);
  EXPECT_EQ(regexec(re.preg, "abc", 1, m, REG_NOTBOL), REG_NOMATCH);
}

TEST(MregcompTest, ZeroRegistersWritesNone) {
  Compiled re("(b)", REG_EXTENDED);
  ASSERT_EQ(re.code, 0);
  regmatch_t m[2];
  std::memset(m, 0x55, sizeof m);
  regmatch_t untouched[2];
  std::memcpy(untouched, m, sizeof m);
  // With a count of 0 regexec reports just whether the text matches; the array must stay as it was
  // after a match and after a miss.
  EXPECT_EQ(regexec(re.preg, "abc", 0, m, 0), 0);
  EXPECT_EQ(regexec(re.preg, "xyz", 0, m, 0), REG_NOMATCH);
  EXPECT_EQ(std::memcmp(m, untouched, sizeof m), 0);
}

TEST(MregcompTest, APatternThatDoesNotCompileStillStoresTheRecord) {
  Compiled re("a(b", REG_EXTENDED);
  EXPECT_EQ(re.code, REG_EPAREN);
  ASSERT_NE(re.preg, nullptr);
  std::string text = error_text(re.code, re.preg);
  EXPECT_EQ(text, "Unmatched ( or \\(");
  EXPECT_LE(text.size(), 79u);
  // ~Compiled hands the failed record to mregfree, which must accept it.
}

// A null pattern (NIL from Lisp) is refused like one that does not compile.
TEST(MregcompTest, ANullPatternIsRefused) {
  Compiled re(nullptr, REG_EXTENDED);
  EXPECT_EQ(re.code, REG_BADPAT);
  ASSERT_NE(re.preg, nullptr);
  EXPECT_EQ(error_text(re.code, re.preg), "Invalid regular expression");
}

// Bytes above 127 are single characters even in a UTF-8 process locale,
// where the library would take them as parts of multibyte characters.
TEST(MregcompTest, MatchesByteByByteInAUtf8Locale) {
  // Copied into a string because a later setlocale may overwrite the storage behind the returned
  // pointer.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  const struct {
    const char *pattern;
    const char *text;
    regoff_t so, eo;
  } cases[] = {
      {"a.b", "xa\xc8" "b", 1, 4},
      {"[\xe0-\xff]+", "ab\xe9\xff" "c", 2, 4},
      {"^\xc8+$", "\xc8\xc8", 0, 2},
  };
  for (const auto &c : cases) {
    Compiled re(c.pattern, REG_EXTENDED);
    ASSERT_EQ(re.code, 0) << c.pattern;
    regmatch_t m[1];
    // The process locale is still UTF-8 here, so byte offsets such as 2 to 4 for "\xe9\xff" depend
    // on the character set fixed at compile time.
    ASSERT_EQ(regexec(re.preg, c.text, 1, m, 0), 0) << c.pattern;
    EXPECT_EQ(m[0].rm_so, c.so) << c.pattern;
    EXPECT_EQ(m[0].rm_eo, c.eo) << c.pattern;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(MregcompTest, FailedAllocationStoresNullOverTheOldSlot) {
  // Any non-null value serves; its own address shows that mregcomp replaced the old content with
  // null.
  regex_t *slot = reinterpret_cast<regex_t *>(&slot);
  fail_next_malloc = true;
  EXPECT_EQ(mregcomp(&slot, "a", 0), REG_ESPACE);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
