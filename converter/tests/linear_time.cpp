// tex2kvr takes time linear in its input whatever the line lengths: each
// kind of long line (index_samples.h) converts exactly as expected and, per
// byte, in no more than 3 times the time of ordinary entries of the same
// size. A time that grows with the square of the line length makes that
// ratio about 40 at this size. The files are timed in alternation, and each
// ratio is the median over the rounds of the ratio within a round.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "index_samples.h"
#include "program_run.h"

#ifndef TEX2KVR_PATH
#error "TEX2KVR_PATH must name the tex2kvr program"
#endif

namespace {

const size_t SIZE = 8 << 20;
const int ROUNDS = 3;
const double MAX_RATIO = 3.0;

// The byte at which two texts first differ.
size_t first_difference(const std::string &a, const std::string &b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                             a.begin());
}

class LinearTime : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tex2kvr-linear-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    for (const std::string &f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string file(const std::string &name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }

  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(LinearTime, LongLinesConvertAsFastPerByteAsOrdinaryEntries) {
  std::vector<index_samples::Sample> samples{index_samples::entries(SIZE, 1)};
  for (index_samples::Sample &s : index_samples::long_lines(SIZE)) samples.push_back(std::move(s));

  const std::string out = file("out"), names = file("names");
  std::vector<std::string> inputs;
  for (size_t i = 0; i < samples.size(); ++i) {
    inputs.push_back(file("in" + std::to_string(i)));
    ASSERT_TRUE(program_run::write_file(inputs[i], samples[i].input));
    program_run::Result r = program_run::run(TEX2KVR_PATH, {names}, inputs[i], out);
    ASSERT_EQ(r.status, 0) << samples[i].name;
    std::string entries = program_run::read_file(out), names_lines = program_run::read_file(names);
    EXPECT_TRUE(entries == samples[i].entries)
        << samples[i].name << ": the raw entries differ at byte " << first_difference(entries, samples[i].entries);
    EXPECT_TRUE(names_lines == samples[i].names)
        << samples[i].name << ": the attribute names differ at byte "
        << first_difference(names_lines, samples[i].names);
  }

  // seconds[round][sample], per byte of input
  std::vector<std::vector<double>> seconds(ROUNDS, std::vector<double>(samples.size()));
  for (int round = 0; round < ROUNDS; ++round) {
    for (size_t k = 0; k < samples.size(); ++k) {
      size_t i = (round + k) % samples.size();
      program_run::Result r = program_run::run(TEX2KVR_PATH, {}, inputs[i], "/dev/null");
      ASSERT_EQ(r.status, 0) << samples[i].name;
      seconds[round][i] = r.seconds / static_cast<double>(samples[i].input.size());
    }
  }
  for (size_t i = 1; i < samples.size(); ++i) {
    std::vector<double> ratios;
    for (const std::vector<double> &round : seconds) ratios.push_back(round[i] / round[0]);
    std::nth_element(ratios.begin(), ratios.begin() + ROUNDS / 2, ratios.end());
    double ratio = ratios[ROUNDS / 2];
    printf("%-32s %6.2f ns/byte, %.2f times ordinary entries\n", samples[i].name.c_str(),
           ratio * seconds[0][0] * 1e9, ratio);
    EXPECT_LE(ratio, MAX_RATIO) << samples[i].name;
  }
}

}  // namespace
