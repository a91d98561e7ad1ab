// The two-locus cohort of the class-support tests: haplotypes a, b and c, and one nobody carries;
// shared by the single calculation's tests and the scan's.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_test_population.h"

namespace class_support_cohort {

constexpr int loci = 2;
constexpr std::uint32_t a = 0b00, b = 0b01, c = 0b10;  // the cohort's haplotypes
constexpr std::uint32_t absent = 0b11;                // nobody carries it

// `n` subjects of the pair (first, second), `cases` of them affected.
inline void add(std::vector<test_subject>& subjects, std::uint32_t first, std::uint32_t second, int n, int cases) {
  for (int s = 0; s < n; ++s) subjects.push_back({codes_of_pair(loci, first, second), s < cases ? 1 : 0});
}

// 60 subjects: a/a, a/b, a/c and `bb` homozygotes b/b (half affected), never c/c.
inline std::vector<test_subject> cohort(int bb) {
  std::vector<test_subject> subjects;
  add(subjects, a, a, 30, 6);
  add(subjects, a, b, 20, 6);
  add(subjects, a, c, 10, 3);
  add(subjects, b, b, bb, bb / 2);
  return subjects;
}

}  // namespace class_support_cohort
