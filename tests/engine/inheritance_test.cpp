/*
 * Checks how diplotypes are flagged against a target haplotype and sorted into penetrance classes
 * under each inheritance mode, and how a phenotype picks its penetrance vector. classified runs
 * the engine steps from calc_pre through trait_inheritance_model on a population. It returns the
 * filled estimate_set, whose per-pack class arrays the tests read.
 */
#include "engine/inheritance.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine_test_population.h"
#include "engine/genotype_packs.h"

using namespace velmora;

namespace {

// Three loci, target 1*0: haplotypes 100 and 110 are targets, the others are not.
estimate_set classified(genotype_data& g, int mode, int* parameters = nullptr) {
  // Calls run in order: packs and lists are built, class arrays are allocated and then filled, and
  // then the mode's model is applied, whose returned parameter count is passed out when asked for.
  estimate_set es;
  es.mode = mode;
  es.target_haplotype = 0b100;
  es.target_mask = 0b010;
  calc_pre(g, es);
  alloc_diplotype_class(es);
  set_diplotype_class(es);
  const int n = trait_inheritance_model(es, mode);
  if (parameters != nullptr) *parameters = n;
  return es;
}

}  // namespace

TEST(Inheritance, TargetFlagsAndClassesByMode) {
  // Keyed-in 2,1,3 gives (100,110) (100,111) (101,110) (101,111): flags 11, 10, 01, 00.
  genotype_data g = make_population({2, 1, 3}, {});
  struct row {
    int mode, parameters;
    std::array<int, 4> classes;
  };
  // Expected classes: no association puts every diplotype in 0; dominant gives 1 when either
  // haplotype is a target; recessive gives 1 only when both are. Genotype mode counts target
  // haplotypes, 0 to 2, with two parameters, and the unlisted mode 7 acts like no association.
  const std::vector<row> rows{{mode_no_association, 0, {0, 0, 0, 0}},
                              {mode_dominant, 1, {1, 1, 1, 0}},
                              {mode_recessive, 1, {1, 0, 0, 0}},
                              {mode_genotype, 2, {2, 1, 1, 0}},
                              {7, 0, {0, 0, 0, 0}}};
  for (const row& r : rows) {
    int parameters = -1;
    const estimate_set es = classified(g, r.mode, &parameters);
    EXPECT_EQ(parameters, r.parameters) << "mode " << r.mode;
    const std::vector<diploclass>& dc = es.geno_info[0].dclass;
    ASSERT_EQ(dc.size(), 4u);
    // Expected target flags of the four diplotypes listed above, for the first and the second
    // haplotype.
    const std::array<int, 4> first{1, 1, 0, 0}, second{1, 0, 1, 0};
    for (std::size_t d = 0; d < 4; ++d) {
      EXPECT_EQ(dc[d].first_is_target, first[d]) << "diplotype " << d;
      EXPECT_EQ(dc[d].second_is_target, second[d]) << "diplotype " << d;
      EXPECT_EQ(dc[d].penetrance_class, r.classes[d]) << "mode " << r.mode << " diplotype " << d;
    }
  }
}

TEST(Inheritance, PacksSharingAListHaveTheirOwnEqualClassArrays) {
  genotype_data g = make_population({0, 0, 0}, {{{1, 1, 0}, 1}, {{1, 1, 0}, 0}});
  const estimate_set es = classified(g, mode_genotype);
  ASSERT_EQ(es.tot_group, 3);
  const genotype_pack &a = es.geno_info[1], &u = es.geno_info[2];
  EXPECT_EQ(a.combi, u.combi);
  // Both packs use one list (equal combi), but each must own its class array, so the data pointers
  // differ.
  EXPECT_NE(a.dclass.data(), u.dclass.data());
  ASSERT_EQ(a.dclass.size(), 2u);
  ASSERT_EQ(u.dclass.size(), 2u);
  // (000,110): 110 is a target; (010,100): 100 is.
  for (std::size_t d = 0; d < 2; ++d) {
    EXPECT_EQ(a.dclass[d].penetrance_class, 1);
    EXPECT_EQ(u.dclass[d].penetrance_class, 1);
  }
}

TEST(Inheritance, PhenotypeSelectsPenetranceVector) {
  estimate_set es;
  es.penetrance = {0.2, 0.3, 0.4};
  es.non_penetrance = {0.8, 0.7, 0.6};
  EXPECT_EQ(&penetrance_vector(es, 1), &es.penetrance);
  EXPECT_EQ(&penetrance_vector(es, 0), &es.non_penetrance);
  // Any other phenotype, including the keyed-in -1, gets a vector equal to dummy_penetrance; it is
  // compared by value, not by address.
  for (const int phenotype : {-1, 2, 9}) EXPECT_EQ(penetrance_vector(es, phenotype), dummy_penetrance);
}
