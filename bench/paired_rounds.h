#pragma once
// What the benchmarks share: each round times a way and its baseline one after the other, and
// the counters show the ratios taken round by round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

// Seconds fn took; -1 when it failed.
template <class Fn>
double timed(Fn fn) {
  auto start = std::chrono::steady_clock::now();
  if (!fn()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// name_min, name_median and name_max of the ratios.
inline void report_ratios(benchmark::State& state, const std::string& name, std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  state.counters[name + "_min"] = ratios.front();
  state.counters[name + "_median"] = ratios[ratios.size() / 2];
  state.counters[name + "_max"] = ratios.back();
}

}  // namespace bench
