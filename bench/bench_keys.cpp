// Deterministic test data of the benchmarks.
#include "bench_keys.h"

#include "ordrules_internal.h"

namespace bench {

namespace {

// Each word is picked by index from the generator, so adding, removing or reordering entries
// changes every key made from a given seed. The entries are ASCII letters only, which the
// lower-casing in make_plain_keys relies on.
const char *const STEMS[] = {
    "index", "register", "sort", "merge", "key", "page", "range", "see", "also", "level",
    "strasse", "mueller", "haus", "garten", "buch", "wort", "zeit", "welt", "stadt", "land",
    "Berlin", "Hamburg", "Koeln", "Zuerich", "Wien", "Theorem", "Lemma", "Algorithmus",
    "function", "table", "entry", "print", "attribute", "Newton", "Gauss", "Euler", "Leibniz",
    "the", "of", "and", "und", "der", "die", "das", "von", "zu",
};

// Words with accented letters, written in Latin-1; a UTF-8 key gets them
// converted.
const char *const ACCENTED[] = {
    "M\xFCller", "Stra\xDF" "e", "K\xE4se", "\xC4pfel", "\xD6l", "\xFC" "ber", "Gr\xF6\xDF" "e",
    "caf\xE9", "\xE9l\xE8ve", "Z\xFCrich", "K\xF6ln", "Fran\xE7ois", "g\xE4rtner", "H\xF6he",
    "\xE0 la carte", "Bl\xFCte", "M\xE4rz", "fa\xE7" "ade", "\xDC" "bung", "Ma\xDF" "e",
};

// Latin-1 codes equal the Unicode code points, so two bytes are enough for any byte from 0x80 up:
// 0xFC gives 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
std::string to_utf8(const std::string &latin1) {
  std::string out;
  for (char ch : latin1) {
    // Where plain char is signed, 0xFC would be negative and pass the test for ASCII below.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Takes the array by reference, so N is deduced and a plain pointer does not compile.
template <typename T, size_t N>
constexpr unsigned count_of(const T (&)[N]) {
  return static_cast<unsigned>(N);
}

// A word: a stem, or in a key with accents now and then an accented word;
// sometimes capitalized.
std::string make_word(Random &rng, Encoding encoding) {
  std::string word;
  // The encoding is tested first, so an ASCII key uses up no random number here; otherwise one
  // word in three is accented.
  if (encoding != Encoding::Ascii && rng.below(3) == 0) {
    word = ACCENTED[rng.below(count_of(ACCENTED))];
    if (encoding == Encoding::Utf8) word = to_utf8(word);
  } else {
    word = STEMS[rng.below(count_of(STEMS))];
  }
  // Only a to z are shifted; an accented first byte lies outside that range and stays as it is.
  if (rng.below(4) == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
  return word;
}

// Length of text cut to at most n bytes without splitting a UTF-8 sequence.
size_t boundary_at_most(const std::string &text, size_t n) {
  // From here on text[n], the first byte cut off, exists. While it is a continuation byte the cut
  // moves back: for K C3 A4 and n = 2, text[2] is A4, so n becomes 1 and the whole letter goes.
  // The Latin-1 accents used here are all 0xC0 or above and never look like continuation bytes.
  if (n >= text.size()) return text.size();
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string key_of(Random &rng, Encoding encoding, size_t min_len, size_t max_len) {
  // The + 1 makes max_len reachable: 3 and 24 draw from 0 to 21. min_len must not exceed max_len.
  size_t target = min_len + rng.below(static_cast<unsigned>(max_len - min_len + 1));
  std::string key;
  if (rng.below(20) == 0) key += ' ';
  while (key.size() < target) {
    // A key that so far is just the leading blank gets no separator, so that blank stays single.
    if (!key.empty() && key.back() != ' ') key += rng.below(10) == 0 ? "  " : " ";
    key += make_word(rng, encoding);
  }
  // The last word usually overshoots the target. Cutting before a split letter can leave the key a
  // byte short, which the padding makes up only below min_len.
  key.resize(boundary_at_most(key, target));
  while (key.size() < min_len) key += 'x';
  if (rng.below(20) == 0 && key.size() < max_len) key.back() = ' ';
  return key;
}

}  // namespace

std::string make_key(Random &rng, size_t min_len, size_t max_len) {
  // Repeated entries are weights: two keys in five are ASCII, one Latin-1, two UTF-8. The bound
  // drawn below must match the number of entries.
  static const Encoding encodings[] = {Encoding::Ascii, Encoding::Ascii, Encoding::Latin1,
                                       Encoding::Utf8, Encoding::Utf8};
  return key_of(rng, encodings[rng.below(5)], min_len, max_len);
}

std::vector<std::string> make_keys(size_t count, uint64_t seed) {
  Random rng(seed);
  std::vector<std::string> keys;
  keys.reserve(count);
  // All keys draw from one generator in turn, so a smaller count with the same seed gives the
  // first keys of a larger one.
  for (size_t i = 0; i < count; ++i) keys.push_back(make_key(rng, 5, 40));
  return keys;
}

std::vector<std::string> make_plain_keys(size_t count, size_t len, uint64_t seed) {
  Random rng(seed);
  std::vector<std::string> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string key;
    while (key.size() < len) {
      if (!key.empty()) key += ' ';
      const char *stem = STEMS[rng.below(count_of(STEMS))];
      // Setting bit 0x20 turns B (0x42) into b (0x62) and leaves lower-case letters alone.
      for (const char *p = stem; *p; ++p) key += static_cast<char>(*p | 0x20);
    }
    // Cuts the last word to the exact length, which can leave a blank at the end; length 0 skips
    // the loop and gives an empty key.
    key.resize(len);
    keys.push_back(key);
  }
  return keys;
}

bool add_sort_rule_set(int run) {
  bool ok = true;
  // Case folding: 26 char rules.
  for (char c = 'A'; c <= 'Z'; ++c) {
    char left[2] = {c, '\0'}, right[2] = {static_cast<char>(c + 32), '\0'};
    // &= does not short-circuit, so the remaining rules are still added after one is refused.
    ok &= add_sort_rule(run, left, right, 0, 0) == 0;
  }
  // Latin-1 accents: 7 char rules and the sharp s.
  const char *const latin1[][2] = {{"\xE4", "a"}, {"\xF6", "o"}, {"\xFC", "u"}, {"\xE9", "e"},
                                   {"\xE8", "e"}, {"\xE0", "a"}, {"\xE7", "c"}, {"\xDF", "ss"}};
  // UTF-8 accents: string rules.
  const char *const utf8[][2] = {{"\xC3\xA4", "a"}, {"\xC3\xB6", "o"},  {"\xC3\xBC", "u"},
                                 {"\xC3\x9F", "ss"}, {"\xC3\xA9", "e"}, {"\xC3\x84", "a"}};
  for (const auto &r : latin1) ok &= add_sort_rule(run, r[0], r[1], 0, 0) == 0;
  for (const auto &r : utf8) ok &= add_sort_rule(run, r[0], r[1], 0, 0) == 0;
  return ok;
}

bool add_sort_rule_set_with_deletions(int run) {
  bool ok = true;
  for (char c = 'A'; c <= 'Z'; ++c) {
    char left[2] = {c, '\0'}, right[2] = {static_cast<char>(c + 32), '\0'};
    ok &= add_sort_rule(run, left, right, 0, 0) == 0;
  }
  const char *const rules[][2] = {
      {" ", ""},          {",", ""},          {"-", ""},          {"\xE4", "a"},
      {"\xF6", "o"},      {"\xFC", "u"},      {"\xDF", "ss"},     {"\xC3\xA4", "a"},
      {"\xC3\xB6", "o"}, {"\xC3\xBC", "u"}, {"\xC3\x9F", "ss"}, {"\xC3\xA9", "e"},
      {"\xC3\x84", "a"}, {"\xC3\x96", "o"},
  };
  for (const auto &r : rules) ok &= add_sort_rule(run, r[0], r[1], 0, 0) == 0;
  return ok;
}

bool add_merge_rule_set(MergeSpelling spelling, RuleTable *table) {
  // Left sides of the rule that compresses blanks to one, of the one that
  // drops leading blanks and of the one that drops trailing blanks.
  static const char *const lefts[][3] = {
      {" +", "^[ \t]+", "[ \t]+$"},
      {"[[:blank:]]+", "^[[:blank:]]+", "[[:blank:]]+$"},
      {" {1,}", "^[ \t]{1,}", "[ \t]{1,}$"},
      {"  *", "^[ \t][ \t]*", "[ \t][ \t]*$"},
  };
  // The rows of lefts must stay in the order of the MergeSpelling enumerators.
  const char *const *left = lefts[static_cast<int>(spelling)];
  if (!table) table = &MergeRules;
  // Stops at the first refused rule; those added before it stay in the table.
  return add_rule(table, left[0], " ", 0, 3, -1) == 0 && add_rule(table, left[1], "", 1, 3, -1) == 0 &&
         add_rule(table, left[2], "", 1, 3, -1) == 0;
}

KeyBlock make_block(const std::vector<std::string> &keys) {
  KeyBlock block;
  size_t size = 0;
  for (const std::string &k : keys) size += k.size() + 1;
  block.bytes.reserve(size);
  std::vector<size_t> offsets;
  for (const std::string &k : keys) {
    // Offsets are kept first, because pointers taken while bytes still grows could be invalidated
    // by a reallocation.
    offsets.push_back(block.bytes.size());
    // The extra byte copies the terminating NUL: "ab" and "c" give 5 bytes, offsets 0 and 3, and
    // total_bytes 3.
    block.bytes.append(k.c_str(), k.size() + 1);
    block.total_bytes += k.size();
  }
  // The pointers refer to the block's own buffer, so bytes must not be changed while they are in
  // use.
  for (size_t off : offsets) block.keys.push_back(block.bytes.data() + off);
  return block;
}

}  // namespace bench
