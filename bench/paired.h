// Paired timing for a shared, noisy machine: the subjects of a comparison
// run in alternation on the same small piece of work, one round after the
// other, and a ratio is taken within each round before the median over all
// rounds. A pause of the machine or a change of its clock then falls on one
// round of every subject alike, or on a few rounds only, which the median
// leaves out; separate runs of a few seconds each would see it in full.
#ifndef BENCH_PAIRED_H
#define BENCH_PAIRED_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

class PairedRounds {
 public:
  explicit PairedRounds(size_t subjects) : subjects_(subjects) {}

  // Opens a round; every subject is then timed once in it.
  void begin_round() { rounds_.emplace_back(subjects_, 0.0); }

  // Times one call of work for subject in the current round, in seconds,
  // divided by units (the keys or bytes that the call handled).
  template <class Work>
  void time(size_t subject, double units, Work &&work) {
    auto start = std::chrono::steady_clock::now();
    work();
    auto stop = std::chrono::steady_clock::now();
    rounds_.back()[subject] = std::chrono::duration<double>(stop - start).count() / units;
  }

  // The order in which the subjects run in round r: rotated every round, so
  // that none always runs first, or always behind the same one.
  size_t subject_at(size_t r, size_t k) const { return (r + k) % subjects_; }

  size_t rounds() const { return rounds_.size(); }

  // Median over the rounds of f(times of the round).
  template <class F>
  double median_of(F f) const {
    std::vector<double> values;
    values.reserve(rounds_.size());
    for (const std::vector<double> &round : rounds_) values.push_back(f(round));
    if (values.empty()) return 0.0;
    size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(mid), values.end());
    return values[mid];
  }
  double median_time(size_t s) const {
    return median_of([s](const std::vector<double> &t) { return t[s]; });
  }
  double median_ratio(size_t a, size_t b) const {
    return median_of([a, b](const std::vector<double> &t) { return t[a] / t[b]; });
  }

 private:
  size_t subjects_;
  std::vector<std::vector<double>> rounds_;
};

}  // namespace bench

#endif
