/*
 * Tests the site helpers used when importing a cohort. chromosome_key folds chr prefixes, letter
 * case and PLINK chromosome numbers into one key. parse_locator reads chrom:pos with optional
 * alleles. site_selection decides whether a site is wanted, under which name and at which ALT.
 * is_strand_ambiguous flags allele pairs, build_of_x_length tells the build from chrX's length,
 * and male_haploid_at tells where a male's X call is haploid. Most checks are tables of cases,
 * each labelled by its text in failure messages.
 */
#include "cohort/cohort_genotypes.h"
#include "records/faults.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velmora;

namespace {

// 23, 24 and 26 equal X, Y and MT, M equals MT, and the prefix matches in any case. Yet chr1 must
// not become 11, and a bare "chr" must not equal an empty name.
TEST(ChromosomeKey, PrefixAndPlinkNumbersGiveOneName) {
  const std::pair<const char*, const char*> same[] = {
      {"chr10", "10"}, {"CHR10", "10"}, {"chrX", "X"}, {"23", "X"}, {"chrY", "24"}, {"chrM", "MT"},
      {"M", "MT"},     {"26", "chrMT"}, {"chr1_KI270706v1_random", "1_KI270706v1_random"}};
  for (const auto& [a, b] : same) EXPECT_EQ(chromosome_key(a), chromosome_key(b)) << a << " " << b;
  EXPECT_NE(chromosome_key("chr1"), chromosome_key("11"));
  EXPECT_NE(chromosome_key("chr"), chromosome_key(""));
}

TEST(ParseLocator, ChromPosWithOrWithoutAlleles) {
  struct locator_case {
    const char* text;
    std::optional<site_locator> expected;
  };
  // The chromosome keeps its colons, so HLA-A*01:01 survives whole. An ID without a position,
  // position 0, trailing characters, an empty chromosome and an empty allele are refused.
  const locator_case cases[] = {
      {"chr10:12345", site_locator{"chr10", 12345, "", ""}},
      {"10:12345:C:T", site_locator{"10", 12345, "C", "T"}},
      {"HLA-A*01:01:5:AC:A", site_locator{"HLA-A*01:01", 5, "AC", "A"}},  // the chromosome keeps its colons
      {"rs123", std::nullopt},
      {"10:0", std::nullopt},
      {"10:12x", std::nullopt},
      {":5", std::nullopt},
      {"10:5:C:", std::nullopt},
  };
  for (const locator_case& c : cases) {
    const auto got = parse_locator(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->chrom, c.expected->chrom) << c.text;
    EXPECT_EQ(got->position, c.expected->position) << c.text;
    EXPECT_EQ(got->first + "/" + got->second, c.expected->first + "/" + c.expected->second) << c.text;
  }
}

// The name a site gets: the one asked for (an ID, or its place with or without its alleles in
// either order), the file's own within a region or for a batch.
TEST(SiteSelection, NameOfAWantedSite) {
  // by_names matches a site by ID or by place. A place given with alleles matches them in either
  // order.
  const auto names = site_selection::by_names({"rs1", "chr1:200", "1:300:G:A"}, "--loci");
  const auto region = site_selection::by_region({"chr1", 150, 300});
  // for_loci matches rs1 by name and anything at chr2:50 by place. The name returned is then the
  // file's own ID.
  const auto batch = site_selection::for_loci({"rs1"}, {{"chr2", 50, {}, {}}}, "d.txt");
  const std::string_view third_alt[] = {"T"};
  struct wanted_case {
    const char* what;
    const site_selection& selection;
    site_key site;
    std::optional<std::string> name;
    int alt = -1;
  };
  // alt is checked only when a site is wanted. It stays -1 where the name carries no alleles, and
  // is 0 where the first ALT completes the pair. A/C with a third ALT of T never forms G/A, so
  // that record is not wanted.
  const wanted_case cases[] = {
      {"by ID", names, {"rs1", "5", 9, "C", "T"}, "rs1"},
      {"by place, file has an ID", names, {"rs2", "1", 200, "C", "T"}, "chr1:200"},
      {"by place and swapped alleles", names, {".", "chr1", 300, "A", "G"}, "1:300:G:A", 0},
      {"place with other alleles", names, {".", "chr1", 300, "A", "C"}, std::nullopt},
      {"the second ALT of a multi-allelic record", names, {".", "1", 300, "G", "C", third_alt}, std::nullopt},
      {"region, chr prefix", region, {".", "1", 300, "A", ""}, "1:300"},
      {"outside the region", region, {"rs9", "1", 301, "A", "G"}, std::nullopt},
      {"batch by name", batch, {"rs1", "7", 1, "A", "G"}, "rs1"},
      {"batch by place", batch, {"rs7", "2", 50, "A", "G"}, "rs7"},
      {"batch, neither", batch, {"rs7", "2", 51, "A", "G"}, std::nullopt},
  };
  for (const wanted_case& c : cases) {
    const auto wanted = c.selection.wanted(c.site);
    EXPECT_EQ(wanted ? std::optional<std::string>(wanted->name) : std::nullopt, c.name) << c.what;
    if (wanted) {
      EXPECT_EQ(wanted->alt, c.alt) << c.what;
    }
  }
  // A/C,G with 1:300:G:A: the second ALT is taken.
  const std::string_view g[] = {"G"};
  // With ALTs C and G, the pair G/A is found at the second ALT, index 1, and chosen_alts returns
  // exactly that one.
  const auto second = names.wanted({".", "1", 300, "A", "C", g});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->alt, 1);
  EXPECT_EQ(names.chosen_alts({".", "1", 300, "A", "C", g}).size(), 1u);
}

TEST(CohortGenotypes, StrandAmbiguityAndChrXRegions) {
  // Only single-base A/T or C/G pairs count, in any case; multi-base alleles and a missing one do
  // not.
  EXPECT_TRUE(is_strand_ambiguous("A", "T"));
  EXPECT_TRUE(is_strand_ambiguous("g", "C"));
  EXPECT_FALSE(is_strand_ambiguous("A", "G"));
  EXPECT_FALSE(is_strand_ambiguous("AT", "TA"));
  EXPECT_FALSE(is_strand_ambiguous("A", ""));
  EXPECT_EQ(build_of_x_length(155270560), 37);
  EXPECT_EQ(build_of_x_length(156040895), 38);
  // A chrX length the function does not know, such as 1000, gives 0.
  EXPECT_EQ(build_of_x_length(1000), 0);
  // The regions' ends belong to them; chrX only; 23 is X.
  EXPECT_FALSE(male_haploid_at("X", 2699520, 37, "f", "s"));
  EXPECT_TRUE(male_haploid_at("chrX", 2699521, 37, "f", "s"));
  EXPECT_FALSE(male_haploid_at("23", 155701383, 38, "f", "s"));
  EXPECT_TRUE(male_haploid_at("X", 155701382, 38, "f", "s"));
  EXPECT_FALSE(male_haploid_at("7", 5000000, 37, "f", "s"));
  // Without a build: where the builds agree, and a refusal where they do not.
  EXPECT_TRUE(male_haploid_at("X", 5000000, 0, "f", "s"));
  EXPECT_FALSE(male_haploid_at("X", 100000, 0, "f", "s"));
  try {
    male_haploid_at("X", 2700000, 0, "f.bim", "rsX");
    ADD_FAILURE() << "a position the builds disagree on was taken";
  } catch (const import_error& e) {
    EXPECT_EQ(e.fault(), import_fault::build_needed);
    EXPECT_EQ(e.site(), "rsX");
  }
}

}  // namespace
