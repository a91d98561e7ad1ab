/*
 * Checks two things against slow reference versions written out in full: the diplotypes enumerated
 * for each genotype, and how subjects are grouped into packs. Each locus code 0, 1, 2 or 3 allows
 * the allele pairs (0,0), both orders of (0,1), (1,1), or all four. A haplotype is the bit pattern
 * of one allele per locus, with the first locus in the highest bit. plain_diplotypes and
 * plain_calc_pre rebuild what locus_combiD and calc_pre must give, and expect_same_run compares
 * the two field by field. Further tests pin worked examples, refusals of bad input or too many
 * diplotypes, and how a memory refusal ranks subjects.
 */
#include "engine/genotype_packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_test_population.h"
#include "records/faults.h"
#include "base/machine.h"

using namespace velmora;

namespace {

// Wraps each raw code as a locus_code, keeping locus order, so the engine calls get a row shaped
// like a subject's.
std::vector<locus_code> row_of(const std::vector<std::uint8_t>& codes) {
  std::vector<locus_code> row;
  for (const std::uint8_t c : codes) row.push_back({c});
  return row;
}

// Writes the low L bits of pattern, most significant first, so the first locus is on the left:
// pattern 6 with L 3 gives "110".
std::string binary(std::int32_t pattern, int L) {
  std::string s;
  for (int k = L - 1; k >= 0; --k) s += (pattern >> k) & 1 ? '1' : '0';
  return s;
}

// The enumeration written the plain way: every ordered combination in odometer order, each
// compared with all pairs written before it, dropped when its mirror is among them.
std::vector<diplotype> plain_diplotypes(const std::vector<std::uint8_t>& codes) {
  // Indexed by locus code, each row lists the ordered allele pairs that code allows; code 3,
  // unknown, allows all four.
  static const std::vector<std::vector<std::pair<int, int>>> table{
      {{0, 0}}, {{0, 1}, {1, 0}}, {{1, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
  const int L = static_cast<int>(codes.size());
  std::vector<diplotype> out;
  // One digit per locus picks an entry of that locus's table row; the last locus turns fastest.
  std::vector<std::size_t> digit(codes.size(), 0);
  for (;;) {
    std::int32_t a = 0, b = 0;
    for (int k = 0; k < L; ++k) {
      const auto& choice = table[codes[static_cast<std::size_t>(k)]][digit[static_cast<std::size_t>(k)]];
      a += choice.first << (L - 1 - k);
      b += choice.second << (L - 1 - k);
    }
    // A pair is kept unless its mirror (b,a) is already kept, so an a == b pair stays once and of
    // two mirrored pairs the first in odometer order wins. For codes 1,1,0, digits 00 give
    // (000,110) and 01 give (010,100), while 10 and 11 give their mirrors and are dropped.
    bool mirrored = false;
    for (const diplotype& d : out) mirrored = mirrored || (d.first == b && d.second == a);
    if (!mirrored) out.push_back({a, b});
    // Carries like an odometer: a digit that reaches its row's size goes back to 0 and the digit
    // to its left steps. Once the first locus carries, every combination has been seen.
    int k = L - 1;
    while (k >= 0 && ++digit[static_cast<std::size_t>(k)] == table[codes[static_cast<std::size_t>(k)]].size())
      digit[static_cast<std::size_t>(k--)] = 0;
    if (k < 0) return out;
  }
}

// calc_pre written the plain way: subjects compared with every earlier subject, lists made by
// plain_diplotypes, haplotypes found by a linear search.
struct plain_run {
  // Packs in creation order; pack_index holds each subject's pack, block holds the lists of all
  // distinct genotypes back to back, and haplotype holds the distinct haplotype codes in
  // first-seen order.
  std::vector<genotype_pack> packs;
  std::vector<int> pack_index;
  std::vector<diplotype> block;
  std::vector<std::uint32_t> haplotype;
};

// Walks subjects in order. The first earlier subject with equal codes gives the genotype, and the
// first earlier one with equal codes and phenotype gives the pack to join. A new pack of a new
// genotype appends its list to block, while a new pack of a seen genotype shares the list of that
// genotype's first subject. Each haplotype code in block is then replaced by its index in
// haplotype.
plain_run plain_calc_pre(const genotype_data& g) {
  plain_run r;
  const auto S = static_cast<std::size_t>(g.Number_of_Subjects);
  const auto same = [&](std::size_t s, std::size_t t) {
    for (int k = 0; k < g.Number_of_Loci; ++k)
      if (g.Subjects[s].Locus[static_cast<std::size_t>(k)].allele_code !=
          g.Subjects[t].Locus[static_cast<std::size_t>(k)].allele_code)
        return false;
    return true;
  };
  for (std::size_t s = 0; s < S; ++s) {
    // -1 means no match found yet.
    int genotype_of = -1, pack_of = -1;
    for (std::size_t t = 0; t < s; ++t) {
      if (!same(s, t)) continue;
      // Only the earliest equal-genotype subject is kept, even with another phenotype, because its
      // pack holds the list to share.
      if (genotype_of < 0) genotype_of = static_cast<int>(t);
      if (g.Subjects[t].phenotype == g.Subjects[s].phenotype) {
        pack_of = r.pack_index[t];
        break;
      }
    }
    if (pack_of >= 0) {
      r.pack_index.push_back(pack_of);
      r.packs[static_cast<std::size_t>(pack_of)].count += 1.0;
      continue;
    }
    genotype_pack pack;
    pack.phenotype = g.Subjects[s].phenotype;
    pack.count = 1.0;
    if (genotype_of < 0) {
      std::vector<std::uint8_t> codes;
      for (const locus_code c : g.Subjects[s].Locus) codes.push_back(c.allele_code);
      const std::vector<diplotype> list = plain_diplotypes(codes);
      pack.combi = r.block.size();
      pack.number_of_combi = static_cast<std::int32_t>(list.size());
      r.block.insert(r.block.end(), list.begin(), list.end());
    } else {
      const genotype_pack& first = r.packs[static_cast<std::size_t>(r.pack_index[static_cast<std::size_t>(genotype_of)])];
      pack.combi = first.combi;
      pack.number_of_combi = first.number_of_combi;
    }
    r.pack_index.push_back(static_cast<int>(r.packs.size()));
    r.packs.push_back(pack);
  }
  // Numbers haplotypes by first appearance, scanning each diplotype's first and then its second.
  // In XYXWithKeyedInZ the pair (000,001) therefore gets indices 0 and 1.
  for (diplotype& d : r.block)
    for (std::int32_t* field : {&d.first, &d.second}) {
      std::size_t j = 0;
      while (j < r.haplotype.size() && r.haplotype[j] != static_cast<std::uint32_t>(*field)) ++j;
      if (j == r.haplotype.size()) r.haplotype.push_back(static_cast<std::uint32_t>(*field));
      *field = static_cast<std::int32_t>(j);
    }
  return r;
}

// Sizes and the haplotype table are asserted first because the loops below index got by want's
// sizes.
void expect_same_run(const plain_run& want, const genotype_data& g, const estimate_set& got) {
  ASSERT_EQ(got.tot_group, static_cast<std::int32_t>(want.packs.size()));
  ASSERT_EQ(got.tot_combi, static_cast<std::int32_t>(want.block.size()));
  ASSERT_EQ(got.haplotype, want.haplotype);
  ASSERT_EQ(got.number_of_haplotypes, static_cast<std::int32_t>(want.haplotype.size()));
  for (std::size_t p = 0; p < want.packs.size(); ++p) {
    EXPECT_EQ(got.geno_info[p].phenotype, want.packs[p].phenotype) << "pack " << p;
    EXPECT_EQ(got.geno_info[p].count, want.packs[p].count) << "pack " << p;
    EXPECT_EQ(got.geno_info[p].combi, want.packs[p].combi) << "pack " << p;
    EXPECT_EQ(got.geno_info[p].number_of_combi, want.packs[p].number_of_combi) << "pack " << p;
  }
  for (std::size_t d = 0; d < want.block.size(); ++d) {
    EXPECT_EQ(got.diplotype_block[d].first, want.block[d].first) << "diplotype " << d;
    EXPECT_EQ(got.diplotype_block[d].second, want.block[d].second) << "diplotype " << d;
  }
  for (std::size_t s = 0; s < want.pack_index.size(); ++s)
    EXPECT_EQ(g.Subjects[s].pack_index, want.pack_index[s]) << "subject " << s;
}

}  // namespace

// In mode 0 with no output, locus_combiD returns the ordered combination count, the product of 1,
// 2, 1 or 4 per locus (for codes 2,1,3 that is 1·2·4 = 8). In mode 1 it appends the distinct pairs
// and returns how many.
TEST(LocusCombiD, WorkedExamples) {
  struct row {
    std::vector<std::uint8_t> codes;
    std::int64_t ordered;
    std::vector<std::string> pairs;
  };
  const std::vector<row> rows{
      {{1, 1, 0}, 4, {"000,110", "010,100"}},
      {{1, 1, 1}, 8, {"000,111", "001,110", "010,101", "011,100"}},
      {{2, 1, 3}, 8, {"100,110", "100,111", "101,110", "101,111"}},
      {{3, 1}, 8, {"00,01", "00,11", "01,10", "10,11"}},
      {{0, 2}, 1, {"01,01"}},
  };
  for (const row& r : rows) {
    const std::vector<locus_code> codes = row_of(r.codes);
    const int L = static_cast<int>(codes.size());
    EXPECT_EQ(locus_combiD(0, L, codes, nullptr), r.ordered);
    // The {7,7} sentinel stays in place, so the new pairs are read from index 1.
    diplotype_list out{{7, 7}};  // generation appends
    EXPECT_EQ(locus_combiD(1, L, codes, &out), static_cast<std::int64_t>(r.pairs.size()));
    std::vector<std::string> got;
    for (std::size_t d = 1; d < out.size(); ++d)
      got.push_back(binary(out[d].first, L) + "," + binary(out[d].second, L));
    EXPECT_EQ(got, r.pairs) << "codes of length " << L;
  }
}

// Every code row of 2 to 5 loci: the pruned odometer gives the mirror search's pairs in its order,
// and their number is the closed formula.
TEST(LocusCombiD, EqualsMirrorSearchOnAllShortRows) {
  // Each row value holds two bits per locus, first locus in the highest bits, so 4^L values cover
  // every code combination: 1,024 rows when L is 5.
  for (int L = 2; L <= 5; ++L)
    for (int row = 0; row < (1 << (2 * L)); ++row) {
      std::vector<std::uint8_t> codes;
      int het = 0, unknown = 0;
      for (int k = L - 1; k >= 0; --k) {
        codes.push_back(static_cast<std::uint8_t>((row >> (2 * k)) & 3));
        het += codes.back() == 1;
        unknown += codes.back() == 3;
      }
      diplotype_list got;
      locus_combiD(1, L, row_of(codes), &got);
      const std::vector<diplotype> want = plain_diplotypes(codes);
      ASSERT_EQ(got.size(), want.size()) << "L " << L << " row " << row;
      // The count must also equal distinct_diplotype_count. For twelve unknown loci the mirror
      // rule gives (4^12 + 2^12) / 2 = 8,390,656, since every ordered pair except the 4,096 with a
      // == b comes with its mirror.
      EXPECT_EQ(static_cast<std::int64_t>(got.size()), distinct_diplotype_count(het, unknown));
      for (std::size_t d = 0; d < want.size(); ++d)
        ASSERT_TRUE(got[d].first == want[d].first && got[d].second == want[d].second)
            << "L " << L << " row " << row << " pair " << d;
    }
}

// Both the counting and the generating mode give 0 for a one-locus row, even for code 3, which
// alone allows four ordered pairs.
TEST(LocusCombiD, OneLocusGivesNothing) {
  diplotype_list out;
  EXPECT_EQ(locus_combiD(0, 1, row_of({1}), nullptr), 0);
  EXPECT_EQ(locus_combiD(1, 1, row_of({3}), &out), 0);
  EXPECT_TRUE(out.empty());
}

// make_population places the keyed-in genotype first, as subject 0 with phenotype -1 (as PackRules
// shows). The file subjects X, Y, X are therefore 1 to 3, and the second X joins pack 1, making
// its count 2.
TEST(CalcPre, XYXWithKeyedInZ) {
  const std::vector<std::uint8_t> Z{0, 0, 1}, X{1, 1, 0}, Y{2, 0, 0};
  genotype_data g = make_population(Z, {{X, 1}, {Y, 1}, {X, 1}});
  estimate_set es;
  EXPECT_EQ(calc_pre(g, es), 0);
  ASSERT_EQ(es.tot_group, 3);
  EXPECT_EQ(es.geno_info[1].count, 2.0);
  EXPECT_EQ(es.geno_info[2].count, 1.0);
  // Lists Z (1 pair), X (2 pairs), Y (1 pair), back to back.
  EXPECT_EQ(es.geno_info[0].combi, 0u);
  EXPECT_EQ(es.geno_info[1].combi, 1u);
  EXPECT_EQ(es.geno_info[2].combi, 3u);
  EXPECT_EQ(es.tot_combi, 4);
  EXPECT_EQ((std::vector<int>{g.Subjects[0].pack_index, g.Subjects[1].pack_index,
                              g.Subjects[2].pack_index, g.Subjects[3].pack_index}),
            (std::vector<int>{0, 1, 2, 1}));
  // Z = (000,001); X = (000,110), (010,100); Y = (100,100).
  EXPECT_EQ(es.haplotype, (std::vector<std::uint32_t>{0, 1, 6, 2, 4}));
}

// A stop already requested ends the enumeration before any diplotype list is made.
TEST(CalcPre, AStopRequestEndsItBeforeTheLists) {
  const std::vector<std::uint8_t> Z{0, 0, 1}, X{1, 1, 0};
  // The stop is requested before calc_pre starts, so run_cancelled must be thrown before any list
  // is stored.
  genotype_data g = make_population(Z, {{X, 1}, {X, 0}});
  stop_request stop;
  stop.request();
  estimate_set es;
  es.stop = &stop;
  EXPECT_THROW(calc_pre(g, es), run_cancelled);
  EXPECT_TRUE(es.diplotype_block.empty());
}

// Each row uses keyed-in K = 0,1. list_starts advance by distinct pairs: K has 1 and A has 2, so a
// list after A's starts 2 further on.
TEST(CalcPre, PackRules) {
  const std::vector<std::uint8_t> K{0, 1}, A{1, 1}, U3{1, 3};
  struct row {
    const char* what;
    std::vector<test_subject> subjects;
    std::vector<int> phenotypes;
    std::vector<double> counts;
    std::vector<int> list_starts;
    std::int64_t block_size;
  };
  const std::vector<row> rows{
      {"same genotype, affected and unaffected: one shared list",
       {{A, 1}, {A, 0}, {A, 1}}, {-1, 1, 0}, {1, 2, 1}, {0, 1, 1}, 2 + 4},
      {"file subject of phenotype -1 with the keyed-in genotype joins pack 0",
       {{A, 1}, {K, -1}}, {-1, 1}, {2, 1}, {0, 1}, 2 + 4},
      {"unknown and heterozygous codes make different genotypes",
       {{A, 0}, {U3, 0}}, {-1, 0, 0}, {1, 1, 1}, {0, 1, 3}, 2 + 4 + 8},
      {"all file subjects alike", {{A, 0}, {A, 0}, {A, 0}, {A, 0}}, {-1, 0}, {1, 4}, {0, 1}, 2 + 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    genotype_data g = make_population(K, r.subjects);
    std::vector<std::int32_t> gp, gpl;
    std::int64_t B = 0;
    std::int32_t P = 0;
    // Here mk_combi0's B is the sum of ordered combinations over distinct genotypes: 2 for K, 4
    // for A and 8 for U3 = 1,3.
    mk_combi0(g, B, P, gp, gpl);
    EXPECT_EQ(B, r.block_size);
    estimate_set es;
    calc_pre(g, es);
    ASSERT_EQ(es.tot_group, static_cast<std::int32_t>(r.phenotypes.size()));
    for (std::size_t p = 0; p < r.phenotypes.size(); ++p) {
      EXPECT_EQ(es.geno_info[p].phenotype, r.phenotypes[p]) << "pack " << p;
      EXPECT_EQ(es.geno_info[p].count, r.counts[p]) << "pack " << p;
      EXPECT_EQ(es.geno_info[p].combi, static_cast<std::size_t>(r.list_starts[p])) << "pack " << p;
    }
    double total = 0.0;
    for (const genotype_pack& pack : es.geno_info) total += pack.count;
    // Every subject, the keyed-in one included, lands in exactly one pack, so the counts add up to
    // Number_of_Subjects.
    EXPECT_EQ(total, g.Number_of_Subjects);
  }
}

TEST(CalcPre, EqualsPlainScansOnRandomPopulations) {
  struct row {
    int L, N;
    double unknown_rate;
    int pool;
  };
  const std::vector<row> rows{{2, 40, 0.0, 3},   {3, 60, 0.1, 4},   {5, 200, 0.05, 6},
                              {8, 300, 0.02, 10}, {10, 150, 0.04, 20}, {16, 40, 0.01, 5}};
  // Seeds 11, 12 and so on, one per row, keep every population reproducible.
  std::uint32_t seed = 11;
  for (const row& r : rows) {
    SCOPED_TRACE("L " + std::to_string(r.L) + " N " + std::to_string(r.N));
    genotype_data g = random_population(r.L, r.N, r.unknown_rate, r.pool, seed++);
    const plain_run want = plain_calc_pre(g);
    estimate_set es;
    calc_pre(g, es);
    expect_same_run(want, g, es);
  }
}

// Twelve unknown loci give 8,390,656 diplotypes of 4,096 haplotypes: room for three such packs.
const std::int64_t three_packs_of_12_unknown = 3 * pack_bytes(8390656, 4096, true);

// fault_of runs calc_pre under the three-pack limit and returns the error thrown, or an
// unknown_mode error when none is thrown, so a row that expects a fault fails visibly.
TEST(CalcPre, RefusesWhatItCannotEnumerate) {
  const auto fault_of = [](genotype_data& g) {
    estimate_set es;
    es.memory_limit = three_packs_of_12_unknown;
    try {
      calc_pre(g, es);
    } catch (const estimation_error& e) {
      return e;
    }
    return estimation_error(estimation_fault::unknown_mode, "no error");
  };
  struct row {
    const char* what;
    std::vector<std::uint8_t> keyin;
    std::vector<test_subject> subjects;
    estimation_fault fault;
    int subject, unknown, het;
  };
  // Twelve unknown loci, the size behind three_packs_of_12_unknown, padded to 16 loci by with.
  const std::vector<std::uint8_t> u12{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  const auto with = [&](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> codes = u12;
    codes.insert(codes.end(), tail.begin(), tail.end());
    return codes;
  };
  const std::vector<row> rows{
      {"one locus", {1}, {{{1}, 1}}, estimation_fault::too_few_loci, -1, 0, 0},
      {"17 loci", std::vector<std::uint8_t>(17, 0), {}, estimation_fault::too_many_loci, -1, 0, 0},
      {"code 4", {0, 1}, {{{0, 1}, 1}, {{0, 4}, 0}}, estimation_fault::code_out_of_range, 2, 0, 0},
      {"keyed-in genotype all unknown at 16 loci", std::vector<std::uint8_t>(16, 3), {},
       estimation_fault::too_many_diplotypes, 0, 16, 0},
      {"a genotype of 13 unknown and 2 heterozygous loci",
       std::vector<std::uint8_t>(16, 0), {{{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 0}, 1}},
       estimation_fault::too_many_diplotypes, 1, 13, 2},
      // Four packs that fit one by one but not together: the first of the four is named.
      {"packs that fit one by one",
       std::vector<std::uint8_t>(16, 0),
       {{with({0, 0, 0, 0}), 1}, {with({0, 0, 0, 0}), 0}, {with({2, 0, 0, 0}), 1},
        {with({0, 2, 0, 0}), 1}},
       estimation_fault::too_many_diplotypes, 1, 12, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    genotype_data g = make_population(r.keyin, r.subjects);
    const estimation_error e = fault_of(g);
    EXPECT_EQ(e.fault(), r.fault) << e.what();
    // subject is -1 for faults of the whole data. Otherwise it is the subject index with the
    // keyed-in genotype counted as 0, so the code-4 subject is 2.
    EXPECT_EQ(e.subject(), r.subject);
    EXPECT_EQ(e.unknown_loci(), r.unknown);
    EXPECT_EQ(e.heterozygous_loci(), r.het);
  }
}

// A refusal for memory counts the whole run and names the subjects with the most diplotypes, most
// first, the earlier of two alike; the limit follows the memory given (the physical memory when
// none is) and what the run's packs hold, a mean over its diplotypes.
TEST(CalcPre, RefusalForMemoryNamesTheMostAmbiguousSubjects) {
  const auto u12 = [](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> codes(12, 3);
    codes.insert(codes.end(), tail.begin(), tail.end());
    return codes;
  };
  // Packs of 12 unknown loci and 0, 1 or 2 heterozygous ones (8,390,656, 16,777,216 and
  // 33,554,432 diplotypes), beside small ones.
  genotype_data g = make_population(
      std::vector<std::uint8_t>(16, 0),
      {{u12({0, 0, 0, 0}), 1}, {std::vector<std::uint8_t>(16, 1), 0}, {u12({1, 0, 0, 0}), 1},
       {u12({1, 1, 0, 0}), 0}, {u12({0, 2, 0, 0}), 1}, {u12({1, 0, 2, 0}), 1},
       {u12({0, 0, 0, 2}), 0}, {u12({0, 0, 2, 2}), 1}});
  // Subjects 1, 5, 7 and 8 have 12 unknown loci and no heterozygous ones, 3 and 6 have one, and 4
  // has two. Subject 2 has 16 heterozygous loci, giving 32,768 diplotypes of 65,536 haplotypes,
  // and the keyed-in zeros give 1.
  estimate_set es;
  es.memory_limit = three_packs_of_12_unknown;
  try {
    calc_pre(g, es);
    FAIL() << "no refusal";
  } catch (const estimation_error& e) {
    ASSERT_NE(e.excess(), nullptr);
    const diplotype_excess& x = *e.excess();
    EXPECT_EQ(x.memory_limit, three_packs_of_12_unknown);
    // Sums the diplotypes over the nine packs: 1 keyed-in, 32,768 for subject 2, four, two and one
    // packs of the twelve-unknown sizes.
    const std::int64_t diplotypes = 1 + 32768 + 4 * 8390656 + 2 * 16777216 + 33554432;
    EXPECT_EQ(x.diplotypes, diplotypes);
    // Per pack its diplotypes and haplotypes (2^(heterozygous + unknown loci)), each its own
    // genotype.
    const std::int64_t bytes = pack_bytes(1, 1, true) + pack_bytes(32768, 65536, true) +
                               4 * pack_bytes(8390656, 4096, true) +
                               2 * pack_bytes(16777216, 8192, true) + pack_bytes(33554432, 16384, true);
    // bytes_per_diplotype is the run's bytes divided by its diplotypes, rounded up, and limit is
    // the given memory divided by that.
    EXPECT_EQ(x.bytes_per_diplotype, (bytes + diplotypes - 1) / diplotypes);
    EXPECT_EQ(x.limit, three_packs_of_12_unknown / x.bytes_per_diplotype);
    // Ranked by diplotypes, most first: subject 4, then 3 before 6 and 1 before 5 as the earlier
    // of equals. Subjects 7 and 8 tie with 1 and 5 but fall outside the five named here, and the
    // error's own subject fields repeat the first entry.
    const std::vector<std::array<std::int64_t, 4>> want{{4, 12, 2, 33554432},
                                                        {3, 12, 1, 16777216},
                                                        {6, 12, 1, 16777216},
                                                        {1, 12, 0, 8390656},
                                                        {5, 12, 0, 8390656}};
    ASSERT_EQ(x.most_ambiguous.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      const ambiguous_subject& s = x.most_ambiguous[k];
      EXPECT_EQ((std::array<std::int64_t, 4>{s.subject, s.unknown_loci, s.heterozygous_loci,
                                             s.diplotypes}),
                want[k])
          << "place " << k;
    }
    EXPECT_EQ(e.subject(), 4);
    EXPECT_EQ(e.unknown_loci(), 12);
    EXPECT_EQ(e.heterozygous_loci(), 2);
  }
  std::vector<std::int32_t> gp, gpl;
  std::int64_t B = 0;
  std::int32_t P = 0;
  // With ten times the memory, the same population enumerates without a refusal.
  EXPECT_NO_THROW(mk_combi0(g, B, P, gp, gpl, 10 * three_packs_of_12_unknown));
  // Given memory 0, the limit takes half the physical memory divided by 21 bytes per diplotype,
  // capped at 2,147,483,647.
  const std::int64_t half = physical_memory() / 2;
  EXPECT_EQ(diplotype_limit(0, 21), std::min<std::int64_t>(half / 21, 2147483647));
}
