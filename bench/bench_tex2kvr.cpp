// The converter tex2kvr on generated LaTeX index files (index_samples.h):
// ordinary \indexentry lines of 64, 32 and 5 MiB, and one line of 64 and of
// 32 MiB that is a single key, beside cat of the 64 MiB of entries. Each
// file's conversion is checked once against the expected raw entries; then
// every round runs each subject once, in alternation (paired.h), with
// standard output on /dev/null. Each iteration is one round.
//
// Counters (medians over the rounds): MB/s of each subject; the time per
// byte of the long line over that of the entries of the same size, within
// a round; peak resident set of each run in KiB (getrusage of the child).
// A child's peak includes the resident set of this process at the fork,
// which its exec leaves behind: true_peak_KiB, the peak of /bin/true, is
// that floor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "index_samples.h"
#include "paired.h"
#include "program_run.h"

#ifndef TEX2KVR_PATH
#error "TEX2KVR_PATH must name the tex2kvr program"
#endif

namespace {

const size_t MIB = 1024 * 1024;

struct Subject {
  std::string name;     // counter prefix
  const char *program;
  std::string file;     // the index file
  double bytes = 0;
};

// Writes the sample's index file and checks that tex2kvr converts it as
// expected; returns "" or what went wrong.
std::string prepare(const index_samples::Sample &sample, const std::string &file) {
  const std::string out = file + ".out";
  if (!program_run::write_file(file, sample.input)) return "cannot write " + file;
  program_run::Result r = program_run::run(TEX2KVR_PATH, {}, file, out);
  bool same = program_run::read_file(out) == sample.entries;
  unlink(out.c_str());
  if (r.status != 0) return sample.name + ": tex2kvr failed";
  return same ? "" : sample.name + ": tex2kvr's raw entries are not the expected ones";
}

class Files {
 public:
  Files() {
    const std::string stem = "/tmp/kavro-bench-" + std::to_string(getpid());
    add("entries64", TEX2KVR_PATH, stem + "-entries64.idx", index_samples::entries(64 * MIB, 64));
    add("line64", TEX2KVR_PATH, stem + "-line64.idx", index_samples::long_key(64 * MIB));
    add("entries32", TEX2KVR_PATH, stem + "-entries32.idx", index_samples::entries(32 * MIB, 32));
    add("line32", TEX2KVR_PATH, stem + "-line32.idx", index_samples::long_key(32 * MIB));
    add("entries5", TEX2KVR_PATH, stem + "-entries5.idx", index_samples::entries(5 * MIB, 5));
    subjects_.push_back(Subject{"cat64", "/bin/cat", subjects_[0].file, subjects_[0].bytes});
  }
  ~Files() {
    for (const Subject &s : subjects_)
      if (s.program != std::string("/bin/cat")) unlink(s.file.c_str());
  }
  const std::vector<Subject> &subjects() const { return subjects_; }
  const std::string &error() const { return error_; }
  size_t index(const std::string &name) const {
    for (size_t i = 0; i < subjects_.size(); ++i)
      if (subjects_[i].name == name) return i;
    return 0;
  }

 private:
  void add(const char *name, const char *program, const std::string &file, const index_samples::Sample &sample) {
    std::string problem = prepare(sample, file);
    if (error_.empty()) error_ = problem;
    subjects_.push_back(Subject{name, program, file, static_cast<double>(sample.input.size())});
  }

  std::vector<Subject> subjects_;
  std::string error_;
};
Files *files = nullptr;

void BM_tex2kvr(benchmark::State &state) {
  if (!files->error().empty()) {
    state.SkipWithError(files->error().c_str());
    return;
  }
  const std::vector<Subject> &subjects = files->subjects();
  bench::PairedRounds rounds(subjects.size());
  std::vector<std::vector<double>> peaks(subjects.size());
  for (auto _ : state) {
    size_t r = rounds.rounds();
    rounds.begin_round();
    for (size_t k = 0; k < subjects.size(); ++k) {
      size_t i = rounds.subject_at(r, k);
      program_run::Result result;
      rounds.time(i, subjects[i].bytes,
                  [&] { result = program_run::run(subjects[i].program, {}, subjects[i].file, "/dev/null"); });
      if (result.status != 0) {
        state.SkipWithError((subjects[i].name + ": the program failed").c_str());
        return;
      }
      peaks[i].push_back(static_cast<double>(result.peak_rss_kib));
    }
  }
  state.counters["true_peak_KiB"] =
      static_cast<double>(program_run::run("/bin/true", {}, "/dev/null", "/dev/null").peak_rss_kib);
  for (size_t i = 0; i < subjects.size(); ++i) {
    state.counters[subjects[i].name + "_MBps"] = 1e-6 / rounds.median_time(i);
    std::vector<double> &p = peaks[i];
    std::nth_element(p.begin(), p.begin() + static_cast<long>(p.size() / 2), p.end());
    state.counters[subjects[i].name + "_peak_KiB"] = p[p.size() / 2];
    state.counters[subjects[i].name + "_KiB"] = subjects[i].bytes / 1024;
  }
  for (const char *size : {"64", "32"})
    state.counters[std::string("line") + size + "_per_entries"] = rounds.median_ratio(
        files->index(std::string("line") + size), files->index(std::string("entries") + size));
}

BENCHMARK(BM_tex2kvr)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Files made;
  files = &made;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
