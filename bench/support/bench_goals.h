#pragma once
// The goals a benchmark measures against. A missed goal is printed clearly, but the
// benchmark did run, so its program still exits 0; a non-zero exit is kept for a benchmark
// that could not run or whose work came out wrong.

#include <cstdio>
#include <initializer_list>

namespace kru::bench {

struct TGoal {
  const char* Text;
  bool Met;
};

// Prints one line per goal and a summary line; returns the program's exit status, 0.
inline int ReportGoals(std::initializer_list<TGoal> goals) {
  int missed = 0;
  for (const TGoal& goal : goals) {
    std::printf("  goal %s: %s\n", goal.Text, goal.Met ? "met" : "MISSED");
    if (!goal.Met) ++missed;
  }
  if (missed == 0) {
    std::printf("PASS: all %zu goals met\n", goals.size());
  } else {
    std::printf("GOAL MISSED: %d of %zu goals (the benchmark ran; figures above)\n", missed,
                goals.size());
    std::fflush(stdout);
    std::fprintf(stderr, "goal missed: %d of %zu\n", missed, goals.size());
  }
  return 0;
}

}  // namespace kru::bench
