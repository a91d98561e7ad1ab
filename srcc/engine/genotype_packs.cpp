#include "engine/genotype_packs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "base/c_format.h"
#include "records/faults.h"
#include "base/machine.h"
#include "engine/em_kernel.h"

namespace velmora {

namespace {

// Choice table of one locus: the (first, second) bit values a genotype code allows, in the order
// the enumeration runs through them.
struct allele_choice {
  std::uint8_t first, second;
};
constexpr std::array<std::array<allele_choice, 4>, 4> choices_of_code{{
    {{{0, 0}}},                          // 0: homozygous Allele_Name[0]
    {{{0, 1}, {1, 0}}},                  // 1: heterozygous
    {{{1, 1}}},                          // 2: homozygous Allele_Name[1]
    {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}},  // 3: unknown
}};
constexpr std::array<int, 4> number_of_choices{1, 2, 1, 4};

// A subject's code row packed 2 bits per locus (first locus highest), with its counts of
// heterozygous and unknown loci. Two rows are equal exactly when their keys are.
struct genotype_key {
  std::uint32_t key = 0;
  int het = 0;
  int unknown = 0;
};

genotype_key key_of(std::span<const locus_code> row, int subject) {
  genotype_key g;
  for (std::size_t k = 0; k < row.size(); ++k) {
    const std::uint8_t code = row[k].allele_code;
    if (code > unknown_code)
      throw estimation_error(estimation_fault::code_out_of_range,
                             c_format("subject %d: code %d at locus %d", subject, code,
                                      static_cast<int>(k) + 1),
                             subject);
    g.key = (g.key << 2) | code;
    g.het += code == heterozygous_code;
    g.unknown += code == unknown_code;
  }
  return g;
}

std::int64_t ordered_count(int het, int unknown) {
  return std::int64_t{1} << (het + 2 * unknown);
}

// Appends the pairs of loci k.. in odometer order. A combination and its mirror agree up to the
// first locus where the two haplotypes differ; there (0, 1) precedes (1, 0) in the table, so of
// each mirror pair the first one met is the one with first < second, and a pair equal to its own
// mirror (first == second) is met once. Pruning the choice (1, 0) while the two patterns are still
// equal therefore keeps exactly the pairs that the mirror search keeps, in the same order.
void append_pairs(std::span<const locus_code> codes, std::size_t k, std::uint32_t first,
                  std::uint32_t second, bool equal_so_far, diplotype_list& out) {
  if (k == codes.size()) {
    out.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(second)});
    return;
  }
  const std::uint32_t bit = std::uint32_t{1} << (codes.size() - 1 - k);
  const std::uint8_t code = codes[k].allele_code;
  for (int c = 0; c < number_of_choices[code]; ++c) {
    const allele_choice choice = choices_of_code[code][static_cast<std::size_t>(c)];
    if (equal_so_far && choice.first > choice.second) continue;
    append_pairs(codes, k + 1, first | (choice.first * bit), second | (choice.second * bit),
                 equal_so_far && choice.first == choice.second, out);
  }
}

// Keeps the `refusal_subjects` subjects with the most diplotypes, most first (the earlier subject
// of two alike).
void note_ambiguous(std::vector<ambiguous_subject>& most, const ambiguous_subject& s) {
  const auto place = std::find_if(most.begin(), most.end(), [&](const ambiguous_subject& m) {
    return s.diplotypes > m.diplotypes;
  });
  if (place == most.end() && most.size() >= refusal_subjects) return;
  most.insert(place, s);
  if (most.size() > refusal_subjects) most.pop_back();
}

// When no physical memory figure is to be had.
constexpr std::int64_t fallback_memory_limit = std::int64_t{1} << 30;

}  // namespace

std::int64_t pack_bytes(std::int64_t pairs, std::int64_t haplotypes, bool first_of_genotype) {
  const auto block = first_of_genotype ? static_cast<std::int64_t>(sizeof(diplotype)) : 0;
  return pairs * (block + static_cast<std::int64_t>(sizeof(diploclass))) +
         em_kernel::bytes_for_pack(pairs, haplotypes);
}

std::int64_t default_memory_limit() {
  const std::int64_t memory = physical_memory();
  return memory > 0 ? memory / 2 : fallback_memory_limit;
}

std::int64_t diplotype_limit(std::int64_t memory_limit, std::int64_t bytes_per_diplotype) {
  const std::int64_t bytes = memory_limit > 0 ? memory_limit : default_memory_limit();
  return std::min<std::int64_t>(bytes / std::max<std::int64_t>(bytes_per_diplotype, 1),
                                std::numeric_limits<std::int32_t>::max());
}

std::int64_t distinct_diplotype_count(int het, int unknown) {
  const std::int64_t ordered = ordered_count(het, unknown);
  return het > 0 ? ordered / 2 : (ordered + (std::int64_t{1} << unknown)) / 2;
}

std::int64_t locus_combiD(int flg, int nzai, std::span<const locus_code> locust0l,
                          diplotype_list* locustD) {
  if (nzai < 2) return 0;
  if (nzai > max_loci || locust0l.size() < static_cast<std::size_t>(nzai))
    throw std::invalid_argument("locus_combiD: more loci than codes or than 16");
  const std::span<const locus_code> codes = locust0l.first(static_cast<std::size_t>(nzai));
  int het = 0, unknown = 0;
  for (const locus_code c : codes) {
    if (c.allele_code > unknown_code)
      throw estimation_error(estimation_fault::code_out_of_range,
                             c_format("code %d", c.allele_code));
    het += c.allele_code == heterozygous_code;
    unknown += c.allele_code == unknown_code;
  }
  if (flg == 0) return ordered_count(het, unknown);
  const std::size_t before = locustD->size();
  append_pairs(codes, 0, 0, 0, true, *locustD);
  return static_cast<std::int64_t>(locustD->size() - before);
}

void mk_combi0(const genotype_data& g_Data, std::int64_t& tot_combw, std::int32_t& tot_group,
               std::vector<std::int32_t>& gp, std::vector<std::int32_t>& gpl,
               std::int64_t memory_limit) {
  const auto S = static_cast<std::size_t>(g_Data.Number_of_Subjects);
  const auto L = static_cast<std::size_t>(g_Data.Number_of_Loci);
  if (g_Data.Subjects.size() < S) throw std::invalid_argument("mk_combi0: missing subject slots");
  gp.assign(S, 0);
  gpl.assign(S, 0);
  tot_combw = 0;
  tot_group = 0;
  // First subject of each genotype, and of each (genotype, phenotype): the same subjects that a
  // scan of all earlier subjects in increasing order would find first.
  std::unordered_map<std::uint32_t, std::int32_t> first_of_genotype;
  std::unordered_map<std::uint64_t, std::int32_t> first_of_pack;
  first_of_genotype.reserve(S);
  first_of_pack.reserve(S);
  std::int64_t pack_diplotypes = 0, bytes = 0;
  std::vector<ambiguous_subject> most_ambiguous;
  for (std::size_t s = 0; s < S; ++s) {
    const int subject = static_cast<int>(s);
    const subject_genotype& sg = g_Data.Subjects[s];
    if (sg.Locus.size() < L) throw std::invalid_argument("mk_combi0: short code row");
    const genotype_key g = key_of(sg.Locus.first(L), subject);
    const auto [genotype_it, new_genotype] = first_of_genotype.try_emplace(g.key, subject);
    const std::uint64_t pack_key = (std::uint64_t{g.key} << 32) |
                                   static_cast<std::uint32_t>(sg.phenotype);
    const auto [pack_it, new_pack] = first_of_pack.try_emplace(pack_key, subject);
    gpl[s] = new_genotype ? 1 : -(genotype_it->second + 1);
    if (!new_pack) {
      gp[s] = -(pack_it->second + 1);
      continue;
    }
    gp[s] = ++tot_group;
    // Each pack carries its own class array and EM entries, also where it shares its list.
    const std::int64_t m = distinct_diplotype_count(g.het, g.unknown);
    pack_diplotypes += m;  // under 2^31 packs of under 2^31: no overflow
    // A genotype's diplotypes list every pattern free at its heterozygous and unknown loci.
    bytes += pack_bytes(m, std::int64_t{1} << (g.het + g.unknown), new_genotype);
    note_ambiguous(most_ambiguous, {subject, g.unknown, g.het, m});
    if (new_genotype) tot_combw += ordered_count(g.het, g.unknown);
  }
  // The whole run is counted first, so that the refusal names the subjects that weigh most
  // rather than the one that happened to cross the line.
  const std::int64_t bytes_per_diplotype =
      pack_diplotypes > 0 ? (bytes + pack_diplotypes - 1) / pack_diplotypes : 1;
  const std::int64_t limit = diplotype_limit(memory_limit, bytes_per_diplotype);
  if (pack_diplotypes > limit) {
    diplotype_excess excess{pack_diplotypes, limit,
                            memory_limit > 0 ? memory_limit : default_memory_limit(),
                            bytes_per_diplotype, std::move(most_ambiguous)};
    std::string what = c_format("the run would hold %lld diplotypes, more than the limit of %lld",
                                static_cast<long long>(pack_diplotypes),
                                static_cast<long long>(limit));
    throw estimation_error(std::move(excess), std::move(what));
  }
}

void mk_combiS(std::int32_t tot_group, std::span<const std::int32_t> gp,
               std::span<const std::int32_t> gpl, std::int32_t& tot_combi,
               std::span<std::int32_t> ofs, genotype_data& g_Data,
               std::vector<genotype_pack>& packs, diplotype_list& locustD) {
  const int L = g_Data.Number_of_Loci;
  const std::size_t S = gp.size();
  packs.resize(static_cast<std::size_t>(tot_group));
  // Reserve the exact size: the distinct counts of the genotypes' first subjects.
  std::size_t needed = locustD.size();
  for (std::size_t s = 0; s < S; ++s) {
    if (gp[s] <= 0 || gpl[s] <= 0) continue;
    const genotype_key g = key_of(g_Data.Subjects[s].Locus.first(static_cast<std::size_t>(L)),
                                  static_cast<int>(s));
    needed += static_cast<std::size_t>(distinct_diplotype_count(g.het, g.unknown));
  }
  locustD.reserve(needed);

  std::int64_t T = 0;
  for (std::size_t s = 0; s < S; ++s) {
    subject_genotype& sg = g_Data.Subjects[s];
    if (gp[s] > 0) {
      const auto p = static_cast<std::size_t>(gp[s] - 1);
      genotype_pack& pack = packs[p];
      sg.pack_index = gp[s] - 1;
      pack.phenotype = sg.phenotype;
      pack.count = 1.0;
      if (gpl[s] > 0) {
        ofs[s] = static_cast<std::int32_t>(T);
        const std::int64_t m = locus_combiD(1, L, sg.Locus, &locustD);
        pack.number_of_combi = static_cast<std::int32_t>(m);
        pack.combi = static_cast<std::size_t>(T);
        T += m;
      } else {
        const auto u = static_cast<std::size_t>(-gpl[s] - 1);
        const genotype_pack& opened = packs[static_cast<std::size_t>(gp[u] - 1)];
        pack.number_of_combi = opened.number_of_combi;
        pack.combi = opened.combi;
      }
    } else {
      const auto t = static_cast<std::size_t>(-gp[s] - 1);
      sg.pack_index = gp[t] - 1;
      packs[static_cast<std::size_t>(sg.pack_index)].count += 1.0;
    }
  }
  tot_combi = static_cast<std::int32_t>(T);
}

void set_in_Estimate(std::int32_t tot_combi, std::span<diplotype> locustD, std::int32_t& n,
                     std::vector<std::uint32_t>& haplotype) {
  constexpr std::int32_t patterns = std::int32_t{1} << max_loci;
  constexpr std::int32_t not_listed = -1;
  // Index of every pattern listed so far: the same index a search from index 0 would find.
  std::vector<std::int32_t> index_of(static_cast<std::size_t>(patterns), not_listed);
  haplotype.clear();
  n = 0;
  const auto to_index = [&](std::int32_t& field) {
    if (field < 0 || field >= patterns)
      throw std::invalid_argument("set_in_Estimate: haplotype pattern out of range");
    std::int32_t& index = index_of[static_cast<std::size_t>(field)];
    if (index == not_listed) {
      index = n++;
      haplotype.push_back(static_cast<std::uint32_t>(field));
    }
    field = index;
  };
  for (diplotype& d : locustD.first(static_cast<std::size_t>(tot_combi))) {
    to_index(d.first);
    to_index(d.second);
  }
}

int calc_pre(genotype_data& g_Data, estimate_set& estimate_set) {
  const int L = g_Data.Number_of_Loci;
  if (L < 2)
    throw estimation_error(estimation_fault::too_few_loci,
                           c_format("%d locus: a diplotype needs at least 2 loci", L));
  if (L > max_loci)
    throw estimation_error(estimation_fault::too_many_loci,
                           c_format("%d loci: at most %d are possible", L, max_loci));
  std::vector<std::int32_t> gp, gpl;
  std::int64_t tot_combw = 0;
  std::int32_t tot_group = 0;
  mk_combi0(g_Data, tot_combw, tot_group, gp, gpl, estimate_set.memory_limit);
  // Between the stages only: a stop before the lists are allocated, and before the haplotypes.
  check_stop(estimate_set.stop);

  estimate_set.geno_info.assign(static_cast<std::size_t>(tot_group), genotype_pack{});
  estimate_set.tot_group = tot_group;
  estimate_set.diplotype_block.clear();
  std::vector<std::int32_t> ofs(gp.size(), 0);
  std::int32_t tot_combi = 0;
  mk_combiS(tot_group, gp, gpl, tot_combi, ofs, g_Data, estimate_set.geno_info,
            estimate_set.diplotype_block);
  estimate_set.tot_combi = tot_combi;
  check_stop(estimate_set.stop);

  std::int32_t H = 0;
  set_in_Estimate(tot_combi, estimate_set.diplotype_block, H, estimate_set.haplotype);
  estimate_set.haplotype.shrink_to_fit();
  estimate_set.number_of_haplotypes = H;
  return 0;
}

}  // namespace velmora
