// The converter tex2kvr on a generated LaTeX index file of realistic
// \indexentry lines, beside cat of the same file; both write to /dev/null.
// Each iteration is one run of the program; peak_rss is the child's largest
// resident set (getrusage of the child), in KiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_keys.h"

#ifndef TEX2KVR_PATH
#error "TEX2KVR_PATH must name the tex2kvr program"
#endif

namespace {

const size_t MIB = 1024 * 1024;

// One entry line as LaTeX writes it: levels, print texts, attributes, page
// ranges, cross-references, quoted special characters, accented letters.
std::string entry_line(bench::Random &rng) {
  std::string key = "\\indexentry{" + bench::make_key(rng, 3, 24);
  switch (rng.below(12)) {
    case 0: key += "!" + bench::make_key(rng, 3, 16); break;
    case 1: key += "!" + bench::make_key(rng, 3, 12) + "!" + bench::make_key(rng, 3, 12); break;
    case 2: key += "@\\emph{" + bench::make_key(rng, 3, 16) + "}"; break;
    case 3: key += " \"!\"@ mark"; break;
    default: break;
  }
  std::string page = std::to_string(1 + rng.below(900));
  switch (rng.below(16)) {
    case 0: key += "|textbf"; break;
    case 1: key += "|("; break;
    case 2: key += "|)"; break;
    case 3: key += "|see{" + bench::make_key(rng, 3, 16) + "}"; break;
    case 4: key += "|hyperpage"; break;
    case 5: page = "xi"; break;
    default: break;
  }
  return key + "}{" + page + "}\n";
}

// Writes an index file of about size bytes and returns its name ("" when it
// cannot be written).
std::string write_index_file(const std::string &name, size_t size) {
  FILE *f = fopen(name.c_str(), "wb");
  if (!f) return "";
  bench::Random rng(size);
  std::string chunk;
  for (size_t written = 0; written < size;) {
    chunk.clear();
    while (chunk.size() < 65536) chunk += entry_line(rng);
    fwrite(chunk.data(), 1, chunk.size(), f);
    written += chunk.size();
  }
  if (fclose(f) != 0) return "";
  return name;
}

std::string index_file(size_t size) {
  return write_index_file("/tmp/kavro-bench-" + std::to_string(getpid()) + "-" +
                              std::to_string(size / MIB) + "M.idx",
                          size);
}

struct Files {
  std::string small, large;  // 5 MB and 50 MB
  Files() : small(index_file(5 * MIB)), large(index_file(50 * MIB)) {}
  ~Files() {
    if (!small.empty()) unlink(small.c_str());
    if (!large.empty()) unlink(large.c_str());
  }
};
Files *files = nullptr;

long file_size(const std::string &name) {
  FILE *f = fopen(name.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

// Runs program with input on standard input and standard output and error
// on /dev/null; returns its exit status (-1 when it did not run) and its
// peak resident set in KiB.
int run(const char *program, const std::string &input, long *peak_kib) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(program, program, static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  *peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void run_program(benchmark::State &state, const char *program) {
  const std::string &input = state.range(0) == 50 ? files->large : files->small;
  long size = file_size(input);
  if (size <= 0) {
    state.SkipWithError("the index file could not be written");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    long peak_run = 0;
    if (run(program, input, &peak_run) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
    if (peak_run > peak) peak = peak_run;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(size) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
}

void BM_tex2kvr(benchmark::State &state) { run_program(state, TEX2KVR_PATH); }
void BM_cat(benchmark::State &state) { run_program(state, "/bin/cat"); }

BENCHMARK(BM_tex2kvr)->ArgName("MB")->Arg(5)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cat)->ArgName("MB")->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // bench_tex2kvr --write-index FILE MB: writes the generated file only.
  if (argc == 4 && std::string(argv[1]) == "--write-index")
    return write_index_file(argv[2], static_cast<size_t>(atol(argv[3])) * MIB).empty() ? 1 : 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Files made;
  files = &made;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
