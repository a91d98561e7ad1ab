#include "em_kernel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    : number_of_haplotypes_(static_cast<std::size_t>(table.number_of_haplotypes)),
      second_scratch_(number_of_haplotypes_, 0.0) {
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

namespace {

// What the expectation of one pack adds up besides its haplotype shares.
struct pack_sums {
  double likelihood;          // S(p) = sum of f[i] f[j] q[c]
  std::array<double, 3> weight;  // W[c]
};

// Shares of one pack's diplotypes into `fs` (entries of the pack's haplotypes, zero on entry).
// The class sums stay in registers: each receives w or +0.0, and adding +0.0 to a sum of
// non-negative terms changes no bit.
inline pack_sums expectation(const em_kernel::pair_entry* pr, const em_kernel::pair_entry* end,
                             const double* fr, const double* q, double* fs) {
  double s = 0.0, weight0 = 0.0, weight1 = 0.0, weight2 = 0.0;
  for (; pr != end; ++pr) {
    const std::uint32_t i = pr->first, j = pr->second(), c = pr->penetrance_class();
    // Likelihood term f[i] f[j] q[c]; the expectation halves it for a heterozygous pair, whose
    // share goes half to each of its two haplotypes (times 1.0 is exact).
    const double product = fr[i] * fr[j] * q[c];
    s += product;
    const double w = product * (i != j ? 0.5 : 1.0);
    fs[i] += w;
    fs[j] += w;
    weight0 += c == 0 ? w : 0.0;
    weight1 += c == 1 ? w : 0.0;
    weight2 += c == 2 ? w : 0.0;
  }
  return {s, {weight0, weight1, weight2}};
}

struct haplotype_range {
  const std::uint32_t* begin;
  const std::uint32_t* end;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// T of two packs, each summed in ascending haplotype order; two chains side by side.
inline void totals(haplotype_range a, const double* fs_a, haplotype_range b, const double* fs_b,
                   double& t_a, double& t_b) {
  double ta = 0.0, tb = 0.0;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < common; ++k) {
    ta += fs_a[a.begin[k]];
    tb += fs_b[b.begin[k]];
  }
  for (std::size_t k = common; k < a.size(); ++k) ta += fs_a[a.begin[k]];
  for (std::size_t k = common; k < b.size(); ++k) tb += fs_b[b.begin[k]];
  t_a = ta;
  t_b = tb;
}

// f_new[h] += (fs[h] / T) * count over the pack's haplotypes, clearing fs behind. The
// haplotypes of a pack are distinct, so two of them go through one packed division (each lane is
// the same IEEE operation as the scalar one).
inline void fold(haplotype_range r, double* fs, double t, double count, double* fn) {
  const std::uint32_t* h = r.begin;
#if defined(__SSE2__)
  const __m128d vt = _mm_set1_pd(t), vc = _mm_set1_pd(count);
  for (; r.end - h >= 2; h += 2) {
    const std::uint32_t a = h[0], b = h[1];
    const __m128d share = _mm_mul_pd(_mm_div_pd(_mm_set_pd(fs[b], fs[a]), vt), vc);
    const __m128d sum = _mm_add_pd(_mm_set_pd(fn[b], fn[a]), share);
    _mm_storel_pd(fn + a, sum);
    _mm_storeh_pd(fn + b, sum);
    fs[a] = 0.0;
    fs[b] = 0.0;
  }
#endif
  for (; h != r.end; ++h) {
    fn[*h] += (fs[*h] / t) * count;
    fs[*h] = 0.0;
  }
}

}  // namespace

// The step of Pop_frequency_with_penetrance. The dense version clears, sums and folds all H
// entries of f_subject per pack; entries outside the pack's haplotypes are +0.0 there, and adding
// +0.0 to the running sums or (0/T)*count to f_new changes no bit, so visiting only the pack's
// own haplotypes, in ascending index order, gives the same numbers. Packs go two at a time, with
// a scratch array each, so that the two serial sums T overlap; everything that accumulates across
// packs (f_new, A, U, the likelihood) still receives pack p before pack p + 1.
double em_kernel::step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
                       std::span<double> f_subject, std::array<double, 3>& penetrance_new,
                       double* likelihood_of_f) {
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  const double* fr = f.data();
  double* fn = f_new.data();
  std::array<double*, 2> fs{f_subject.data(), second_scratch_.data()};
  std::fill(f_new.begin(), f_new.end(), 0.0);
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  double total_likelihood = 0.0;
  const auto range_of = [this](const pack_entry& pack) {
    return haplotype_range{haplotypes_.data() + pack.haplotypes_begin,
                           haplotypes_.data() + pack.haplotypes_end};
  };
  const auto finish = [&](const pack_entry& pack, const pack_sums& sums, double t, double* scratch) {
    if (likelihood_of_f != nullptr) total_likelihood += pack.count * std::log10(sums.likelihood);
    fold(range_of(pack), scratch, t, pack.count, fn);
    if (pack.q_kind == q_penetrance || pack.q_kind == q_non_penetrance) {
      std::array<double, 3>& class_sums = pack.q_kind == q_penetrance ? affected : unaffected;
      const std::array<double, 3>& w = sums.weight;
      for (std::size_t c = 0; c < 3; ++c) class_sums[c] += (w[c] / (w[0] + w[1] + w[2])) * pack.count;
    }
  };
  const pair_entry* pairs = pairs_.data();
  std::size_t p = 0;
  for (; p + 1 < packs_.size(); p += 2) {
    const pack_entry& a = packs_[p];
    const pack_entry& b = packs_[p + 1];
    const pack_sums sums_a =
        expectation(pairs + a.pairs_begin, pairs + a.pairs_end, fr, q_of[a.q_kind], fs[0]);
    const pack_sums sums_b =
        expectation(pairs + b.pairs_begin, pairs + b.pairs_end, fr, q_of[b.q_kind], fs[1]);
    double t_a = 0.0, t_b = 0.0;
    totals(range_of(a), fs[0], range_of(b), fs[1], t_a, t_b);
    finish(a, sums_a, t_a, fs[0]);
    finish(b, sums_b, t_b, fs[1]);
  }
  if (p < packs_.size()) {
    const pack_entry& a = packs_[p];
    const pack_sums sums_a =
        expectation(pairs + a.pairs_begin, pairs + a.pairs_end, fr, q_of[a.q_kind], fs[0]);
    double t_a = 0.0, t_none = 0.0;
    totals(range_of(a), fs[0], haplotype_range{nullptr, nullptr}, fs[1], t_a, t_none);
    finish(a, sums_a, t_a, fs[0]);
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
