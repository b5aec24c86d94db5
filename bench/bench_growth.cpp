// Growth of gen_sortkey with the key length (10 to 160 bytes) and with the
// number of rules in buckets that the keys never reach (10, 100, 1000).
// Every iteration runs over 1000 keys of one length; per_byte is the time
// of one key byte, per_key the time of one key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_keys.h"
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
// bytes 0x80 to 0xFF, which the keys (lower-case letters and blanks) never hold.
int run_of(int rules) {
  for (int i = 0; i < 3; ++i)
    if (RULE_COUNTS[i] == rules) return i;
  return -1;
}

bool set_up_engine() {
  initialize(3);
  for (int run = 0; run < 3; ++run) {
    for (int i = 0; i < RULE_COUNTS[run]; ++i) {
      char left[16];
      snprintf(left, sizeof left, "%c%d", static_cast<char>(0x80 + i % 128), i);
      if (add_sort_rule(run, left, "x", 0, 1) != 0) return false;
    }
  }
  char *check = gen_sortkey("abc", 2);
  bool ok = std::string(check) == "abc";
  free(check);
  return ok;
}

void BM_growth(benchmark::State &state) {
  const bench::KeyBlock &block = keys_of_length(static_cast<size_t>(state.range(0)));
  int run = run_of(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    for (const char *key : block.keys) {
      char *sort_key = gen_sortkey(key, run);
      benchmark::DoNotOptimize(sort_key);
      free(sort_key);
    }
  }
  // Every run needs the same counters; the empty key has no bytes to count.
  state.counters["per_byte"] =
      block.total_bytes > 0
          ? benchmark::Counter(static_cast<double>(block.total_bytes),
                               benchmark::Counter::kIsIterationInvariantRate |
                                   benchmark::Counter::kInvert)
          : benchmark::Counter(0);
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(block.keys.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void growth_args(benchmark::internal::Benchmark *b) {
  for (int rules : RULE_COUNTS)
    for (int len : KEY_LENGTHS) b->Args({len, rules});
}
BENCHMARK(BM_growth)->Apply(growth_args)->ArgNames({"len", "rules"});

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
