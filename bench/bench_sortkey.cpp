// Sort and merge keys of 100,000 realistic index keys: gen_sortkey with the
// 40-rule set and with a 40-rule set that drops blanks, commas and hyphens,
// and gen_mergekey with the blank-compression rules in each of their
// spellings, beside a plain copy of each key, glibc strxfrm in de_DE.UTF-8
// and ICU's sort keys. BM_paired times them in alternation (see paired.h)
// and gives the time of one key of each and their ratios.
#include <benchmark/benchmark.h>
#include <locale.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <utility>

#include "bench_keys.h"
#include "ordrules_internal.h"
#include "paired.h"

namespace {

const size_t KEY_COUNT = 100000;

const bench::KeyBlock &keys() {
  static const bench::KeyBlock block = bench::make_block(bench::make_keys(KEY_COUNT, 7));
  return block;
}

// The work of each subject over the keys [first, first + count).
void copy_keys(const char *const *first, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char *copy = strdup(first[i]);
    benchmark::DoNotOptimize(copy);
    free(copy);
  }
}

// Sort pass 0 holds the 40-rule set, pass 1 the set with deletions.
template <int run>
void sortkey_keys(const char *const *first, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char *sort_key = gen_sortkey(first[i], run);
    benchmark::DoNotOptimize(sort_key);
    free(sort_key);
  }
}

void mergekey_keys(const char *const *first, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char *merge_key = gen_mergekey(first[i]);
    benchmark::DoNotOptimize(merge_key);
    free(merge_key);
  }
}

// The merge rules in the spellings other than the style file's, each in a
// table of its own that takes the merge table's place while it is timed.
RuleTable spelt_merge_tables[3];
const bench::MergeSpelling SPELLINGS[3] = {bench::MergeSpelling::Class, bench::MergeSpelling::Braces,
                                           bench::MergeSpelling::Doubled};

template <int spelling>
void spelt_mergekey_keys(const char *const *first, size_t count) {
  std::swap(MergeRules, spelt_merge_tables[spelling]);
  mergekey_keys(first, count);
  std::swap(MergeRules, spelt_merge_tables[spelling]);
}

locale_t german_locale() {
  static locale_t de = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  return de;
}

void strxfrm_keys(const char *const *first, size_t count) {
  static char out[8192];
  for (size_t i = 0; i < count; ++i) {
    size_t n = strxfrm_l(out, first[i], sizeof out, german_locale());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}

UCollator *german_collator() {
  static UCollator *collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = ucol_open("de", &status);
    return U_FAILURE(status) ? nullptr : c;
  }();
  return collator;
}

void icu_keys(const char *const *first, size_t count) {
  static UChar text[1024];
  static uint8_t out[8192];
  for (size_t i = 0; i < count; ++i) {
    // Latin-1 bytes are not UTF-8: each becomes U+FFFD, as a reader of
    // UTF-8 text would see it.
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text, 1024, &len, first[i], -1, 0xFFFD, nullptr, &status);
    int32_t n = ucol_getSortKey(german_collator(), text, len, out, sizeof out);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}

bool peers_available(benchmark::State &state) {
  if (!german_locale()) {
    state.SkipWithError("locale de_DE.UTF-8 is not available (run scripts/setup)");
    return false;
  }
  if (!german_collator()) {
    state.SkipWithError("ICU has no collator for \"de\"");
    return false;
  }
  return true;
}

// All subjects in alternation, 1000 keys at a time: the time of one key of
// each subject (NAME_ns) and the ratios, as medians over the rounds.
const size_t CHUNK = 1000;
// The merge tables are swapped in the work of the spelt subjects, outside
// the time of the other subjects but inside their own: a swap of two tables
// costs about a microsecond, against about 100 of the work.
enum Subject {
  COPY, SORTKEY, SORTKEY_DELETIONS, MERGEKEY, MERGEKEY_CLASS, MERGEKEY_BRACES, MERGEKEY_DOUBLED,
  STRXFRM, ICU, SUBJECTS
};

void BM_paired(benchmark::State &state) {
  if (!peers_available(state)) return;
  void (*const work[SUBJECTS])(const char *const *, size_t) = {
      copy_keys,          sortkey_keys<0>,          sortkey_keys<1>,
      mergekey_keys,      spelt_mergekey_keys<0>,   spelt_mergekey_keys<1>,
      spelt_mergekey_keys<2>, strxfrm_keys,          icu_keys};
  const std::vector<const char *> &all = keys().keys;
  bench::PairedRounds rounds(SUBJECTS);
  for (auto _ : state) {
    size_t r = rounds.rounds();
    const char *const *first = all.data() + (r * CHUNK) % (all.size() - CHUNK + 1);
    // Every subject finds the keys in the cache, not only the first one.
    size_t bytes = 0;
    for (size_t i = 0; i < CHUNK; ++i) bytes += strlen(first[i]);
    benchmark::DoNotOptimize(bytes);
    rounds.begin_round();
    for (size_t k = 0; k < SUBJECTS; ++k) {
      size_t s = rounds.subject_at(r, k);
      rounds.time(s, CHUNK, [&] { work[s](first, CHUNK); });
    }
  }
  const char *const names[SUBJECTS] = {
      "copy_ns",           "sortkey_ns",         "sortkey_deletions_ns",
      "mergekey_ns",       "mergekey_class_ns",  "mergekey_braces_ns",
      "mergekey_doubled_ns", "strxfrm_ns",        "icu_ns"};
  for (size_t s = 0; s < SUBJECTS; ++s) state.counters[names[s]] = rounds.median_time(s) * 1e9;
  state.counters["sortkey_per_copy"] = rounds.median_ratio(SORTKEY, COPY);
  state.counters["icu_per_sortkey"] = rounds.median_ratio(ICU, SORTKEY);
  state.counters["strxfrm_per_sortkey"] = rounds.median_ratio(STRXFRM, SORTKEY);
  state.counters["mergekey_per_sortkey"] = rounds.median_ratio(MERGEKEY, SORTKEY);
  state.counters["sortkey_deletions_per_copy"] = rounds.median_ratio(SORTKEY_DELETIONS, COPY);
  state.counters["icu_per_sortkey_deletions"] = rounds.median_ratio(ICU, SORTKEY_DELETIONS);
  state.counters["strxfrm_per_sortkey_deletions"] = rounds.median_ratio(STRXFRM, SORTKEY_DELETIONS);
  state.counters["mergekey_class_per_sortkey"] = rounds.median_ratio(MERGEKEY_CLASS, SORTKEY);
  state.counters["mergekey_braces_per_sortkey"] = rounds.median_ratio(MERGEKEY_BRACES, SORTKEY);
  state.counters["mergekey_doubled_per_sortkey"] = rounds.median_ratio(MERGEKEY_DOUBLED, SORTKEY);
}
BENCHMARK(BM_paired);

// The rules of every table, checked on a few keys before anything runs.
bool set_up_engine() {
  initialize(2);
  if (!bench::add_sort_rule_set(0) || !bench::add_sort_rule_set_with_deletions(1) ||
      !bench::add_merge_rule_set())
    return false;
  for (int i = 0; i < 3; ++i)
    if (!bench::add_merge_rule_set(SPELLINGS[i], &spelt_merge_tables[i])) return false;
  struct Check {
    const char *key, *sort_key, *sort_key_deletions, *merge_key;
  };
  const Check checks[] = {
      {"M\xFCller Stra\xDF" "e", "muller strasse", "mullerstrasse", "M\xFCller Stra\xDF" "e"},
      {" K\xC3\xA4se  und \xC3\x84pfel ", " kase  und apfel ", "kaseundapfel",
       " K\xC3\xA4se und \xC3\x84pfel "},
      {"Gauss-Seidel, Verfahren", "gauss-seidel, verfahren", "gaussseidelverfahren",
       "Gauss-Seidel, Verfahren"},
  };
  for (const Check &c : checks) {
    char *merge_keys[4];
    merge_keys[0] = gen_mergekey(c.key);
    for (int i = 0; i < 3; ++i) {
      std::swap(MergeRules, spelt_merge_tables[i]);
      merge_keys[i + 1] = gen_mergekey(c.key);
      std::swap(MergeRules, spelt_merge_tables[i]);
    }
    char *s = gen_sortkey(c.key, 0), *d = gen_sortkey(c.key, 1);
    bool ok = strcmp(s, c.sort_key) == 0 && strcmp(d, c.sort_key_deletions) == 0;
    for (char *m : merge_keys) ok &= strcmp(m, c.merge_key) == 0;
    if (!ok)
      fprintf(stderr, "bench_sortkey: unexpected keys `%s', `%s' and `%s' `%s' `%s' `%s' of `%s'\n", s, d,
              merge_keys[0], merge_keys[1], merge_keys[2], merge_keys[3], c.key);
    free(s);
    free(d);
    for (char *m : merge_keys) free(m);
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
