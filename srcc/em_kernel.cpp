#include "em_kernel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "inheritance.h"

namespace {

constexpr std::uint8_t q_non_penetrance = 0;
constexpr std::uint8_t q_penetrance = 1;
constexpr std::uint8_t q_dummy = 2;

std::uint8_t q_kind_of(std::int32_t phenotype) {
  if (phenotype == 1) return q_penetrance;
  if (phenotype == 0) return q_non_penetrance;
  return q_dummy;
}

}  // namespace

std::array<const double*, 3> em_kernel::penetrance_vectors(const estimate_set& table) {
  return {table.non_penetrance.data(), table.penetrance.data(), dummy_penetrance.data()};
}

em_kernel::em_kernel(const estimate_set& table)
    : number_of_haplotypes_(static_cast<std::size_t>(table.number_of_haplotypes)) {
  const std::size_t H = number_of_haplotypes_;
  if (H > index_mask) throw std::invalid_argument("em_kernel: too many haplotypes");
  std::size_t total = 0;
  for (const genotype_pack& pack : table.geno_info)
    total += static_cast<std::size_t>(pack.number_of_combi);
  packs_.reserve(table.geno_info.size());
  pairs_.reserve(total);
  haplotypes_.reserve(total);
  // Which pack last listed each haplotype (packs are numbered from 1 here, 0 = none yet).
  std::vector<std::uint32_t> listed_by(H, 0);
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    const std::span<const diplotype> combi = table.combi_of(p);
    if (pack.dclass.size() != combi.size())
      throw std::invalid_argument("em_kernel: a pack without its class array");
    pack_entry entry{pack.count,
                     static_cast<std::uint32_t>(pairs_.size()),
                     0,
                     static_cast<std::uint32_t>(haplotypes_.size()),
                     0,
                     q_kind_of(pack.phenotype)};
    const auto mark = static_cast<std::uint32_t>(p + 1);
    for (std::size_t d = 0; d < combi.size(); ++d) {
      const auto i = static_cast<std::uint32_t>(combi[d].first);
      const auto j = static_cast<std::uint32_t>(combi[d].second);
      if (i >= H || j >= H) throw std::invalid_argument("em_kernel: haplotype index out of range");
      pairs_.push_back({i, j | (std::uint32_t{pack.dclass[d].penetrance_class} << class_shift)});
      for (const std::uint32_t h : {i, j})
        if (listed_by[h] != mark) {
          listed_by[h] = mark;
          haplotypes_.push_back(h);
        }
    }
    entry.pairs_end = static_cast<std::uint32_t>(pairs_.size());
    entry.haplotypes_end = static_cast<std::uint32_t>(haplotypes_.size());
    std::sort(haplotypes_.begin() + entry.haplotypes_begin, haplotypes_.end());
    packs_.push_back(entry);
  }
}

double em_kernel::likelihood(const estimate_set& table, std::span<const double> f) const {
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  const double* fr = f.data();
  double total = 0.0;
  for (const pack_entry& pack : packs_) {
    const double* q = q_of[pack.q_kind];
    double s = 0.0;
    for (std::uint32_t d = pack.pairs_begin; d < pack.pairs_end; ++d) {
      const pair_entry pr = pairs_[d];
      s += fr[pr.first] * fr[pr.second()] * q[pr.penetrance_class()];
    }
    total += pack.count * std::log10(s);
  }
  return total;
}

// The step of Pop_frequency_with_penetrance, pack by pack. The dense version clears, sums and
// folds all H entries of f_subject; entries outside the pack's haplotypes are +0.0 there, and
// adding +0.0 to the running sums or (0/T)*count to f_new changes no bit, so visiting only the
// pack's own haplotypes, in ascending index order, gives the same numbers.
double em_kernel::step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
                       std::span<double> f_subject, std::array<double, 3>& penetrance_new,
                       double* likelihood_of_f) const {
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  const double* fr = f.data();
  double* fs = f_subject.data();
  double* fn = f_new.data();
  std::fill(f_new.begin(), f_new.end(), 0.0);
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  double total_likelihood = 0.0;
  for (const pack_entry& pack : packs_) {
    const double* q = q_of[pack.q_kind];
    double s = 0.0;
    std::array<double, 3> weight{0.0, 0.0, 0.0};
    for (std::uint32_t d = pack.pairs_begin; d < pack.pairs_end; ++d) {
      const pair_entry pr = pairs_[d];
      const std::uint32_t i = pr.first, j = pr.second(), c = pr.penetrance_class();
      // Likelihood term f[i] f[j] q[c]; the expectation halves it for a heterozygous pair, whose
      // share goes half to each of its two haplotypes.
      const double product = fr[i] * fr[j] * q[c];
      s += product;
      const double w = i != j ? product * 0.5 : product;
      fs[i] += w;
      fs[j] += w;
      weight[c] += w;
    }
    if (likelihood_of_f != nullptr) total_likelihood += pack.count * std::log10(s);
    const std::uint32_t* h_begin = haplotypes_.data() + pack.haplotypes_begin;
    const std::uint32_t* h_end = haplotypes_.data() + pack.haplotypes_end;
    double t = 0.0;
    for (const std::uint32_t* h = h_begin; h != h_end; ++h) t += fs[*h];
    for (const std::uint32_t* h = h_begin; h != h_end; ++h) {
      fn[*h] += (fs[*h] / t) * pack.count;
      fs[*h] = 0.0;
    }
    if (pack.q_kind == q_penetrance || pack.q_kind == q_non_penetrance) {
      std::array<double, 3>& sums = pack.q_kind == q_penetrance ? affected : unaffected;
      for (std::size_t c = 0; c < 3; ++c)
        sums[c] += (weight[c] / (weight[0] + weight[1] + weight[2])) * pack.count;
    }
  }
  for (std::size_t c = 0; c < 3; ++c) {
    const double n = unaffected[c] + affected[c];
    penetrance_new[c] = n == 0.0 ? 0.0 : affected[c] / n;
  }
  double t = 0.0;
  for (const double x : f_new) t += x;
  for (double& x : f_new) x /= t;
  if (likelihood_of_f != nullptr) *likelihood_of_f = total_likelihood;
  return t;
}
