// Growth of gen_sortkey with the key length (10 to 160 bytes) and with the
// number of rules in buckets that the keys never reach (10, 100, 1000).
// There are 1000 keys of each length; every length with every rule count is
// timed in alternation (see paired.h). And gen_mergekey of one key of 64 KiB
// and of one of 256 KiB, as a generated key or a file without newlines can
// make one, timed in alternation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_keys.h"
#include "paired.h"
#include "ordrules.h"

namespace {

const size_t KEYS_PER_LENGTH = 1000;
const int RULE_COUNTS[] = {10, 100, 1000};
// Length 0 measures what a key costs apart from its bytes.
const int KEY_LENGTHS[] = {0, 10, 20, 40, 80, 160};

const bench::KeyBlock &keys_of_length(size_t len) {
  static std::map<size_t, bench::KeyBlock> blocks;
  auto it = blocks.find(len);
  if (it == blocks.end())
    it = blocks.emplace(len, bench::make_block(bench::make_plain_keys(KEYS_PER_LENGTH, len, len)))
             .first;
  return it->second;
}

// Run i holds RULE_COUNTS[i] string rules, spread over the buckets of the
// bytes 0x80 to 0xFF, which the keys (lower-case letters and blanks) never
// hold. The merge table holds a rule that regexec tries at every a.
bool set_up_engine() {
  if (add_merge_rule("(a)c", "x", 0, 3) != 0) return false;
  initialize(3);
  for (int run = 0; run < 3; ++run) {
    for (int i = 0; i < RULE_COUNTS[run]; ++i) {
      char left[16];
      snprintf(left, sizeof left, "%c%d", static_cast<char>(0x80 + i % 128), i);
      if (add_sort_rule(run, left, "x", 0, 1) != 0) return false;
    }
  }
  char *check = gen_sortkey("abc", 2);
  char *merged = gen_mergekey("aacb");
  bool ok = std::string(check) == "abc" && std::string(merged) == "axb";
  free(check);
  free(merged);
  return ok;
}

// The long keys: a's only, so that regexec is tried at every position.
const size_t LONG_KEY_LENGTHS[] = {64 * 1024, 256 * 1024};

// Every length with every rule count in alternation, 250 keys at a time,
// and each long key once. The counters are medians over the rounds; for
// rule count R and length L: empty_R, the time of the empty key; gross_R_L,
// the time of a key over L; and for 100 and 1000 rules, per10_R_L, the time
// of a key beside that of the same key with 10 rules. long_64k_us and
// long_256k_us, the time of a long key, and long_256k_per_64k, their ratio.
const size_t CHUNK = 250;
const size_t LENGTHS = sizeof KEY_LENGTHS / sizeof KEY_LENGTHS[0];
const size_t RUNS = sizeof RULE_COUNTS / sizeof RULE_COUNTS[0];

void BM_growth(benchmark::State &state) {
  static const std::string long_keys[2] = {std::string(LONG_KEY_LENGTHS[0], 'a'),
                                           std::string(LONG_KEY_LENGTHS[1], 'a')};
  // subject: run * LENGTHS + length index; then the two long keys
  const size_t long_key = RUNS * LENGTHS;
  const size_t subjects = long_key + 2;
  bench::PairedRounds rounds(subjects);
  for (auto _ : state) {
    size_t r = rounds.rounds();
    size_t offset = (r * CHUNK) % KEYS_PER_LENGTH;
    rounds.begin_round();
    for (size_t k = 0; k < subjects; ++k) {
      size_t subject = rounds.subject_at(r, k);
      if (subject >= long_key) {
        rounds.time(subject, 1, [&] {
          char *merge_key = gen_mergekey(long_keys[subject - long_key].c_str());
          benchmark::DoNotOptimize(merge_key);
          free(merge_key);
        });
        continue;
      }
      int run = static_cast<int>(subject / LENGTHS);
      const char *const *first =
          keys_of_length(static_cast<size_t>(KEY_LENGTHS[subject % LENGTHS])).keys.data() + offset;
      rounds.time(subject, CHUNK, [&] {
        for (size_t i = 0; i < CHUNK; ++i) {
          char *sort_key = gen_sortkey(first[i], run);
          benchmark::DoNotOptimize(sort_key);
          free(sort_key);
        }
      });
    }
  }
  for (size_t run = 0; run < RUNS; ++run) {
    const size_t empty = run * LENGTHS;
    const std::string rules = std::to_string(RULE_COUNTS[run]);
    state.counters["empty_" + rules] = rounds.median_time(empty) * 1e9;
    for (size_t l = 1; l < LENGTHS; ++l) {
      const size_t subject = run * LENGTHS + l;
      const double len = KEY_LENGTHS[l];
      const std::string suffix = rules + "_" + std::to_string(KEY_LENGTHS[l]);
      state.counters["gross_" + suffix] =
          rounds.median_of([&](const std::vector<double> &t) { return t[subject] / len; }) * 1e9;
      if (run > 0) state.counters["per10_" + suffix] = rounds.median_ratio(subject, l);
    }
  }
  state.counters["long_64k_us"] = rounds.median_time(long_key) * 1e6;
  state.counters["long_256k_us"] = rounds.median_time(long_key + 1) * 1e6;
  state.counters["long_256k_per_64k"] = rounds.median_ratio(long_key + 1, long_key);
}
BENCHMARK(BM_growth);

}  // namespace

int main(int argc, char **argv) {
  if (!set_up_engine()) {
    fprintf(stderr, "bench_growth: the rules were not set up as expected\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
