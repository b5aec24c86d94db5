// Deterministic test data of the benchmarks: realistic index keys and the
// rule sets that the benchmarks define.
#ifndef BENCH_KEYS_H
#define BENCH_KEYS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RuleTable;

namespace bench {

// A small, fast generator with a fixed seed, so every run sees the same data.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }

 private:
  uint64_t state_;
};

// How accented letters of a key are written.
enum class Encoding { Ascii, Latin1, Utf8 };

// One index key of count words (a word or phrase with blanks), between
// min_len and max_len bytes, cut at a character boundary. Some keys carry
// doubled, leading or trailing blanks, as hand-written index keys do.
std::string make_key(Random &rng, size_t min_len, size_t max_len);

// count keys of 5 to 40 bytes: a mix of plain ASCII keys and keys with
// accented letters in Latin-1 and in UTF-8.
std::vector<std::string> make_keys(size_t count, uint64_t seed);

// Keys of exactly len bytes made of lower-case letters and blanks only.
std::vector<std::string> make_plain_keys(size_t count, size_t len, uint64_t seed);

// The 40 sort rules of the benchmarks (case folding, accents to their base
// letters in Latin-1 and in UTF-8, the sharp s as "ss"), added to run.
// Returns false when a rule is refused.
bool add_sort_rule_set(int run);

// The 40 sort rules of a set that also drops blanks, commas and hyphens by
// one-byte rules to the empty text (as the style file's (sort-rule " " "")
// drops blanks): case folding, the Latin-1 umlauts and sharp s, and the
// UTF-8 accents as two-byte string rules, added to run.
bool add_sort_rule_set_with_deletions(int run);

// Spellings of the three blank-compression merge rules: as the style file
// writes them (" +", "^[ \t]+", "[ \t]+$"), and with the same meaning for
// keys without tabs as a POSIX class ("[[:blank:]]+"), with a repeat count
// (" {1,}") and as a byte followed by its own star ("[ \t][ \t]*").
enum class MergeSpelling { Style, Class, Braces, Doubled };

// Adds the three blank-compression merge rules, in the given spelling, to
// table (the engine's merge table when null).
bool add_merge_rule_set(MergeSpelling spelling = MergeSpelling::Style, RuleTable *table = nullptr);

// Keys as one block of NUL-terminated texts, for a tight loop over them.
struct KeyBlock {
  std::string bytes;
  std::vector<const char *> keys;
  size_t total_bytes = 0;  // sum of the key lengths
};
KeyBlock make_block(const std::vector<std::string> &keys);

}  // namespace bench

#endif
