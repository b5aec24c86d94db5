// Sort and merge keys of 100,000 realistic index keys: gen_sortkey with the
// 40-rule set and gen_mergekey with the blank-compression rules, beside a
// plain copy of each key, glibc strxfrm in de_DE.UTF-8 and ICU's sort keys.
// Every benchmark runs over all keys once per iteration; per_key is the time
// of one key.
#include <benchmark/benchmark.h>
#include <locale.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_keys.h"
#include "ordrules.h"

namespace {

const size_t KEY_COUNT = 100000;

const bench::KeyBlock &keys() {
  static const bench::KeyBlock block = bench::make_block(bench::make_keys(KEY_COUNT, 7));
  return block;
}

void per_key(benchmark::State &state) {
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(keys().keys.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keys().total_bytes));
}

void BM_copy(benchmark::State &state) {
  for (auto _ : state) {
    for (const char *key : keys().keys) {
      char *copy = strdup(key);
      benchmark::DoNotOptimize(copy);
      free(copy);
    }
  }
  per_key(state);
}
BENCHMARK(BM_copy);

void BM_gen_sortkey(benchmark::State &state) {
  for (auto _ : state) {
    for (const char *key : keys().keys) {
      char *sort_key = gen_sortkey(key, 0);
      benchmark::DoNotOptimize(sort_key);
      free(sort_key);
    }
  }
  per_key(state);
}
BENCHMARK(BM_gen_sortkey);

void BM_gen_mergekey(benchmark::State &state) {
  for (auto _ : state) {
    for (const char *key : keys().keys) {
      char *merge_key = gen_mergekey(key);
      benchmark::DoNotOptimize(merge_key);
      free(merge_key);
    }
  }
  per_key(state);
}
BENCHMARK(BM_gen_mergekey);

void BM_strxfrm(benchmark::State &state) {
  locale_t de = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (!de) {
    state.SkipWithError("locale de_DE.UTF-8 is not available (run scripts/setup)");
    return;
  }
  static char out[8192];
  for (auto _ : state) {
    for (const char *key : keys().keys) {
      size_t n = strxfrm_l(out, key, sizeof out, de);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  per_key(state);
  freelocale(de);
}
BENCHMARK(BM_strxfrm);

void BM_icu_sortkey(benchmark::State &state) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator *collator = ucol_open("de", &status);
  if (U_FAILURE(status)) {
    state.SkipWithError(u_errorName(status));
    return;
  }
  static UChar text[1024];
  static uint8_t out[8192];
  for (auto _ : state) {
    for (const char *key : keys().keys) {
      // Latin-1 bytes are not UTF-8: each becomes U+FFFD, as a reader of
      // UTF-8 text would see it.
      int32_t len = 0;
      status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(text, 1024, &len, key, -1, 0xFFFD, nullptr, &status);
      int32_t n = ucol_getSortKey(collator, text, len, out, sizeof out);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  per_key(state);
  ucol_close(collator);
}
BENCHMARK(BM_icu_sortkey);

// The rules of both tables, checked on a few keys before anything runs.
bool set_up_engine() {
  initialize(1);
  if (!bench::add_sort_rule_set(0) || !bench::add_merge_rule_set()) return false;
  struct Check {
    const char *key, *sort_key, *merge_key;
  };
  const Check checks[] = {
      {"M\xFCller Stra\xDF" "e", "muller strasse", "M\xFCller Stra\xDF" "e"},
      {" K\xC3\xA4se  und \xC3\x84pfel ", " kase  und apfel ", " K\xC3\xA4se und \xC3\x84pfel "},
  };
  for (const Check &c : checks) {
    char *s = gen_sortkey(c.key, 0), *m = gen_mergekey(c.key);
    bool ok = strcmp(s, c.sort_key) == 0 && strcmp(m, c.merge_key) == 0;
    if (!ok) fprintf(stderr, "bench_sortkey: unexpected keys `%s' and `%s' of `%s'\n", s, m, c.key);
    free(s);
    free(m);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (!set_up_engine()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
