// Populations for the engine tests: explicit code rows, or random ones drawn from a small pool of
// haplotypes (so that genotypes repeat and packs share lists), with unknown codes at a given rate.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/genotype_packs.h"
#include "engine/inheritance.h"
#include "records/estimation_records.h"
#include "records/genotype_records.h"

struct test_subject {
  std::vector<std::uint8_t> codes;
  int phenotype;
};

// Slot 0 gets `keyin` (phenotype -1), slots 1.. the subjects in order.
inline velmora::genotype_data make_population(const std::vector<std::uint8_t>& keyin,
                                              const std::vector<test_subject>& subjects) {
  velmora::genotype_data g;
  g.allocate(static_cast<std::int32_t>(keyin.size()),
             static_cast<std::int32_t>(subjects.size() + 1));
  g.set_keyin_genotype(keyin);
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    velmora::subject_genotype& sg = g.Subjects[s + 1];
    sg.phenotype = subjects[s].phenotype;
    for (std::size_t k = 0; k < keyin.size(); ++k) sg.Locus[k].allele_code = subjects[s].codes[k];
  }
  return g;
}

// Codes of the pair (a, b) of haplotype patterns over L loci (first locus = highest bit).
inline std::vector<std::uint8_t> codes_of_pair(int L, std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint8_t> codes(static_cast<std::size_t>(L));
  for (int k = 0; k < L; ++k) {
    const std::uint32_t bit = std::uint32_t{1} << (L - 1 - k);
    codes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(((a & bit) ? 1 : 0) + ((b & bit) ? 1 : 0));
  }
  return codes;
}

// N file subjects over L loci: two haplotypes from a pool of `pool` random patterns, each code
// unknown with probability `unknown_rate`; phenotypes 1 or 0, about one in 40 being -1 or 2.
inline velmora::genotype_data random_population(int L, int N, double unknown_rate, int pool,
                                                std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> patterns(static_cast<std::size_t>(pool));
  for (std::uint32_t& p : patterns) p = rng() & ((std::uint32_t{1} << L) - 1);
  std::uniform_int_distribution<std::size_t> pick(0, patterns.size() - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto draw = [&] {
    std::vector<std::uint8_t> codes = codes_of_pair(L, patterns[pick(rng)], patterns[pick(rng)]);
    for (std::uint8_t& c : codes)
      if (unit(rng) < unknown_rate) c = 3;
    return codes;
  };
  std::vector<test_subject> subjects;
  for (int s = 0; s < N; ++s) {
    const double u = unit(rng);
    const int phenotype = u < 0.0125 ? -1 : u < 0.025 ? 2 : u < 0.5 ? 1 : 0;
    subjects.push_back({draw(), phenotype});
  }
  return make_population(draw(), subjects);
}

// The record of a run of `g` up to the inheritance model, as the calculation prepares it.
inline velmora::estimate_set prepared_run(velmora::genotype_data& g, int mode, std::uint32_t target,
                                          std::uint32_t mask) {
  velmora::estimate_set es;
  es.mode = mode;
  es.target_haplotype = target;
  es.target_mask = mask;
  velmora::calc_pre(g, es);
  velmora::alloc_diplotype_class(es);
  velmora::set_diplotype_class(es);
  es.number_of_parameters = velmora::trait_inheritance_model(es, mode);
  return es;
}
