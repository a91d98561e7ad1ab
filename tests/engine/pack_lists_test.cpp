/*
 * Checks that make_pack_lists turns each genotype pack of a prepared run into a compact record
 * that decodes back to the same data. The first test builds random populations, reads each pack's
 * pairs through its haplotype list, and compares the result with the run's diplotypes, classes,
 * count and phenotype kind. It also compares the list's length with the number of free loci of a
 * subject in that pack. The second test damages a valid run in one way at a time and expects the
 * builder to throw std::invalid_argument.
 */
#include "engine/pack_lists.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_test_population.h"

using namespace velmora;

// Decoded through its haplotype list, every pack gives back its diplotypes, classes, count and
// weights; its list holds each of its haplotypes once, ascending, and as many as the memory bound
// counts for its genotype: 2^(heterozygous + unknown loci).
TEST(PackLists, EveryPackDecodesToItsDiplotypes) {
  struct row {
    int L, N, pool;
    double unknown_rate;
    int mode;
  };
  // The three rows grow in loci, pool size and unknown rate, and each uses a different mode.
  const std::vector<row> rows{{2, 40, 3, 0.0, mode_dominant},
                              {6, 200, 8, 0.05, mode_genotype},
                              {10, 150, 30, 0.1, mode_recessive}};
  // The seed goes up by one per row, so each row draws its own population, and every run draws the
  // same ones.
  std::uint32_t seed = 11;
  for (const row& r : rows) {
    SCOPED_TRACE("L " + std::to_string(r.L));
    genotype_data g = random_population(r.L, r.N, r.unknown_rate, r.pool, seed++);
    const estimate_set es = prepared_run(g, r.mode, 1, 0);
    const pack_lists lists = make_pack_lists(es);
    ASSERT_EQ(lists.packs.size(), es.geno_info.size());
    std::size_t pairs = 0;
    for (std::size_t p = 0; p < es.geno_info.size(); ++p) {
      SCOPED_TRACE("pack " + std::to_string(p));
      const genotype_pack& pack = es.geno_info[p];
      const pack_entry& entry = lists.packs[p];
      const std::span<const diplotype> combi = es.combi_of(p);
      EXPECT_EQ(entry.count, pack.count);
      // Phenotype 1 maps to q_penetrance, 0 to q_non_penetrance, and any other value to q_dummy.
      EXPECT_EQ(entry.q_kind, pack.phenotype == 1 ? q_penetrance : pack.phenotype == 0 ? q_non_penetrance : q_dummy);
      ASSERT_EQ(entry.number_of_pairs(), combi.size());
      pairs += combi.size();
      const std::uint32_t* hap = lists.haplotypes.data() + entry.haplotypes_begin;
      // A std::set sorts and removes duplicates, so matching it to the list shows the list is
      // ascending and holds each haplotype once.
      std::set<std::uint32_t> listed;
      std::uint8_t one_class = pack.dclass[0].penetrance_class;
      for (std::size_t d = 0; d < combi.size(); ++d) {
        const std::uint32_t pair = lists.pairs[entry.pairs_begin + d];
        ASSERT_LT(first_position(pair), entry.number_of_haplotypes());
        ASSERT_LT(second_position(pair), entry.number_of_haplotypes());
        EXPECT_EQ(hap[first_position(pair)], static_cast<std::uint32_t>(combi[d].first));
        EXPECT_EQ(hap[second_position(pair)], static_cast<std::uint32_t>(combi[d].second));
        EXPECT_EQ(lists.classes[entry.pairs_begin + d], pack.dclass[d].penetrance_class);
        listed.insert({hap[first_position(pair)], hap[second_position(pair)]});
        // Once a class differs from the first one, one_class becomes mixed_classes and stays that
        // way.
        if (pack.dclass[d].penetrance_class != one_class) one_class = mixed_classes;
      }
      EXPECT_EQ(entry.one_class, one_class);
      EXPECT_EQ(std::vector<std::uint32_t>(hap, hap + entry.number_of_haplotypes()),
                std::vector<std::uint32_t>(listed.begin(), listed.end()));
      // The genotype of the pack, from one of its subjects.
      int free_loci = 0;
      // Only the first subject found in pack p is counted. For example, 2 heterozygous loci plus 1
      // unknown locus predict 2^3 = 8 haplotypes.
      for (const subject_genotype& subject : g.Subjects)
        if (subject.pack_index == static_cast<std::int32_t>(p)) {
          for (std::size_t k = 0; k < static_cast<std::size_t>(r.L); ++k)
            free_loci += subject.Locus[k].allele_code == heterozygous_code ||
                         subject.Locus[k].allele_code == unknown_code;
          break;
        }
      EXPECT_EQ(entry.number_of_haplotypes(), std::size_t{1} << free_loci);
    }
    EXPECT_EQ(lists.pairs_used, pairs);
  }
}

TEST(PackLists, RefusesInconsistentRecords) {
  genotype_data g = random_population(4, 30, 0.1, 4, 3);
  const estimate_set good = prepared_run(g, mode_dominant, 1, 0);
  struct row {
    const char* what;
    void (*spoil)(estimate_set&);
  };
  const std::vector<row> rows{
      {"index past H", [](estimate_set& es) { es.diplotype_block[0].second = es.number_of_haplotypes; }},
      {"negative index", [](estimate_set& es) { es.diplotype_block[0].first = -1; }},
      {"class array missing", [](estimate_set& es) { es.geno_info[0].dclass.clear(); }},
      {"more haplotypes than 16-bit positions", [](estimate_set& es) { es.number_of_haplotypes = 65537; }},
  };
  for (const row& r : rows) {
    // Each row spoils a fresh copy of the good run, so only one fault is present when
    // make_pack_lists is called.
    estimate_set es = good;
    r.spoil(es);
    EXPECT_THROW(make_pack_lists(es), std::invalid_argument) << r.what;
  }
}
