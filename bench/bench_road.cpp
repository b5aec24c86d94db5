// The road of one index run, scripts/road (tex2kvr, stylgen -c -l, and
// keys.lisp driving the engine in lisp), on a generated LaTeX index file of
// 100,000 entries, beside the engine alone doing the engine's part of it:
// the style's rules handed over and the merge key and the sort key of pass 0
// made for every key level, with the trace on and the log emptied as it
// fills, in this process. Their ratio is the engine's share of the road.
// The road on 10,000 entries shows how its time and memory grow, net of the
// fixed cost of a road: its time on an index without entries.
//
// Each repetition is one round, one run of each subject in turn, so that
// every ratio is taken within a round; the medians are over the rounds.
// The log that the road writes must be as long as the engine's own log,
// which shows that both did the same work. Peak memory is the largest
// resident set among the road's processes (getrusage of the children).
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_keys.h"
#include "ordrules.h"
#include "program_run.h"

#ifndef ROAD_SCRIPT
#error "ROAD_SCRIPT must name scripts/road"
#endif
#ifndef ROAD_BUILD_DIR
#error "ROAD_BUILD_DIR must name the build tree"
#endif

namespace {

const size_t ENTRIES = 100000;
const size_t SMALL_ENTRIES = 10000;
// The engine alone empties its log whenever it passes this length, as the
// road does after an entry.
const int LOG_DRAIN_BYTES = 1 << 20;

// A generated index file and the key level texts that tex2kvr makes of it.
struct Index {
  std::string file;
  std::vector<std::string> keys;
};

// One entry line as LaTeX writes it, with one to three key levels, now and
// then a print text, an attribute, a page range or a cross-reference. The
// words of the keys hold none of the characters that tex2kvr treats apart,
// so each level's text reaches the engine as it stands here.
std::string entry_line(bench::Random &rng, std::vector<std::string> &keys) {
  std::string line = "\\indexentry{";
  unsigned levels = 1 + (rng.below(4) == 0) + (rng.below(8) == 0);
  for (unsigned l = 0; l < levels; ++l) {
    std::string key = bench::make_key(rng, 3, 24);
    keys.push_back(key);
    if (l > 0) line += '!';
    line += key;
    if (rng.below(10) == 0) line += "@\\emph{" + key + "}";
  }
  switch (rng.below(16)) {
    case 0: line += "|textbf"; break;
    case 1: line += "|("; break;
    case 2: line += "|)"; break;
    case 3: line += "|see{" + bench::make_key(rng, 3, 16) + "}"; break;
    default: break;
  }
  return line + "}{" + std::to_string(1 + rng.below(900)) + "}\n";
}

bool write_index(Index &index, const std::string &file, size_t entries) {
  FILE *f = fopen(file.c_str(), "wb");
  if (!f) return false;
  bench::Random rng(entries);
  for (size_t i = 0; i < entries; ++i) fputs(entry_line(rng, index.keys).c_str(), f);
  if (fclose(f) != 0) return false;
  index.file = file;
  return true;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

long file_size(const std::string &name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

struct Files {
  std::string dir;
  Index large, small, empty;
  long rules_log_bytes = 0;  // the log of the rules alone, before any key
  bool ok = false;
  bool keep = false;  // the files stay for a look after a failed road
  Files() {
    char name[] = "/tmp/kavro-bench-road-XXXXXX";
    if (!mkdtemp(name)) return;
    dir = name;
    ok = write_index(large, dir + "/large.idx", ENTRIES) &&
         write_index(small, dir + "/small.idx", SMALL_ENTRIES) &&
         write_index(empty, dir + "/empty.idx", 0);
  }
  ~Files() {
    if (!dir.empty() && !keep && nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0)
      perror(("bench_road: removing " + dir).c_str());
  }
};
Files *files = nullptr;

// Runs scripts/road on index into the output directory out, with standard
// output into out.out and standard error into out.err; returns its exit
// status (-1 when it did not run) and the peak resident set of its
// processes in KiB.
int run_road(const std::string &index, const std::string &out, long *peak_kib) {
  const program_run::Result r = program_run::run("/bin/bash", {ROAD_SCRIPT, "--build", ROAD_BUILD_DIR, index, out},
                                                 "/dev/null", out + ".out", out + ".err");
  *peak_kib = r.peak_rss_kib;
  return r.status;
}

// The engine's part of the road on keys; returns the bytes of log written.
long engine_alone(const std::vector<std::string> &keys) {
  long logged = 0;
  for (const std::string &key : keys) {
    free(gen_mergekey(key.c_str()));
    free(gen_sortkey(key.c_str(), 0));
    if (ordrules_msg_buffer_ptr > LOG_DRAIN_BYTES) {
      logged += ordrules_msg_buffer_ptr;
      ordrules_msg_buffer_ptr = 0;
    }
  }
  logged += ordrules_msg_buffer_ptr;
  ordrules_msg_buffer_ptr = 0;
  return logged;
}

double seconds_of(const std::chrono::steady_clock::time_point &start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_road(benchmark::State &state) {
  if (!files->ok) {
    state.SkipWithError("the index files could not be written");
    return;
  }
  static unsigned round = 0;
  double road_s = 0, engine_s = 0, small_s = 0, empty_s = 0;
  long peak = 0, small_peak = 0, empty_peak = 0, logged = 0;
  bool road_ok = true;
  for (auto _ : state) {
    // The subjects take turns at running first.
    for (unsigned k = 0; k < 4; ++k) {
      auto start = std::chrono::steady_clock::now();
      switch ((round + k) % 4) {
        case 0:
          road_ok &= run_road(files->large.file, files->dir + "/large", &peak) == 0;
          road_s = seconds_of(start);
          break;
        case 1:
          logged = engine_alone(files->large.keys);
          engine_s = seconds_of(start);
          break;
        case 2:
          road_ok &= run_road(files->small.file, files->dir + "/small", &small_peak) == 0;
          small_s = seconds_of(start);
          break;
        case 3:
          road_ok &= run_road(files->empty.file, files->dir + "/empty", &empty_peak) == 0;
          empty_s = seconds_of(start);
          break;
      }
    }
    ++round;
  }
  if (!road_ok) {
    files->keep = true;
    state.SkipWithError(("the road failed; see " + files->dir + "/*.err").c_str());
    return;
  }
  if (file_size(files->dir + "/large/large.log") != files->rules_log_bytes + logged) {
    state.SkipWithError("the road's log and the engine's differ in length");
    return;
  }
  state.counters["road_s"] = road_s;
  state.counters["engine_s"] = engine_s;
  state.counters["engine_share"] = engine_s / road_s;
  state.counters["small_road_s"] = small_s;
  state.counters["empty_road_s"] = empty_s;
  state.counters["net_growth_per_entry"] = ((road_s - empty_s) / static_cast<double>(ENTRIES)) /
                                           ((small_s - empty_s) / static_cast<double>(SMALL_ENTRIES));
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
  state.counters["small_peak_rss_KiB"] = static_cast<double>(small_peak);
  state.counters["peak_growth"] = static_cast<double>(peak) / static_cast<double>(small_peak);
}

BENCHMARK(BM_road)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // As the runtime does at its start.
  setlocale(LC_ALL, "");
  Files made;
  files = &made;
  // The style's rules, handed over once with the trace on, as keys.lisp
  // hands them over: the merge rules of stylgen -c, the sort rule of -l.
  ordrules_msg_logging = 1;
  if (!bench::add_merge_rule_set() || add_sort_rule(0, " ", "", 0, 1) != 0) {
    fprintf(stderr, "bench_road: a rule of the style was refused\n");
    return 1;
  }
  made.rules_log_bytes = ordrules_msg_buffer_ptr;
  ordrules_msg_buffer_ptr = 0;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
