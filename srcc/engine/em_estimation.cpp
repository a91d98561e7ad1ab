#include "engine/em_estimation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "engine/em_kernel.h"
#include "engine/inheritance.h"
#include "numeric/mt19937.h"

namespace velmora {

namespace {

void set_penetrances(estimate_set& table, const std::array<double, 3>& penetrance) {
  for (std::size_t c = 0; c < 3; ++c) {
    table.penetrance[c] = penetrance[c];
    table.non_penetrance[c] = 1.0 - penetrance[c];
  }
}

// S(p): the sum over the pack's diplotypes, in list order, of f[first] f[second] q[class].
double pack_likelihood(const estimate_set& table, std::size_t p, std::span<const double> f) {
  const genotype_pack& pack = table.geno_info[p];
  const std::array<double, 3>& q = penetrance_vector(table, pack.phenotype);
  const std::span<const diplotype> combi = table.combi_of(p);
  double s = 0.0;
  for (std::size_t d = 0; d < combi.size(); ++d)
    s += f[static_cast<std::size_t>(combi[d].first)] * f[static_cast<std::size_t>(combi[d].second)] *
         q[pack.dclass[d].penetrance_class];
  return s;
}

}  // namespace

int Init_frequency(estimate_set& table, std::span<double> f_init, int init_type) {
  const auto H = static_cast<std::size_t>(table.number_of_haplotypes);
  if (init_type == 1) {
    double sum = 0.0;
    for (std::size_t h = 0; h < H; ++h) {
      f_init[h] = random_number();
      sum += f_init[h];
    }
    for (std::size_t h = 0; h < H; ++h) f_init[h] /= sum;
  } else {
    for (std::size_t h = 0; h < H; ++h) f_init[h] = 1.0 / static_cast<double>(H);
  }
  return 0;
}

// log10 L = sum over packs p of count(p) log10 S(p).
double Total_likelihood_with_penetrance(const estimate_set& table, std::span<const double> f) {
  double total = 0.0;
  for (std::size_t p = 0; p < table.geno_info.size(); ++p)
    total += table.geno_info[p].count * std::log10(pack_likelihood(table, p, f));
  return total;
}

double Subject_likelihood_with_penetrance(const estimate_set& table, std::span<const double> f,
                                          std::span<double> l_subject) {
  double total = 0.0;
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    l_subject[p] = std::log10(pack_likelihood(table, p, f));
    total += table.geno_info[p].count * l_subject[p];
  }
  return total;
}

// Expectation: a pack's subjects are spread over its diplotypes in proportion to
// f[i] f[j] q[c] (the share of a heterozygous pair split half to each haplotype), and over the
// classes in the same proportions. Maximisation: the new frequency of h is its expected count
// over all subjects, normalised; the new penetrance of class c is the expected number of affected
// subjects in c over the expected number of all phenotyped subjects in c (0 when none).
double Pop_frequency_with_penetrance(estimate_set& table, std::span<const double> f,
                                     std::span<double> f_new, std::span<double> f_subject) {
  const auto H = static_cast<std::size_t>(table.number_of_haplotypes);
  std::fill(f_new.begin(), f_new.begin() + static_cast<std::ptrdiff_t>(H), 0.0);
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    std::fill(f_subject.begin(), f_subject.begin() + static_cast<std::ptrdiff_t>(H), 0.0);
    std::array<double, 3> weight{0.0, 0.0, 0.0};
    const std::array<double, 3>& q = penetrance_vector(table, pack.phenotype);
    const std::span<const diplotype> combi = table.combi_of(p);
    for (std::size_t d = 0; d < combi.size(); ++d) {
      const auto i = static_cast<std::size_t>(combi[d].first);
      const auto j = static_cast<std::size_t>(combi[d].second);
      const std::uint8_t c = pack.dclass[d].penetrance_class;
      double w = f[i] * f[j] * q[c];
      if (i != j) w *= 0.5;
      f_subject[i] += w;
      f_subject[j] += w;
      weight[c] += w;
    }
    double t = 0.0;
    for (std::size_t h = 0; h < H; ++h) t += f_subject[h];
    for (std::size_t h = 0; h < H; ++h) f_new[h] += (f_subject[h] / t) * pack.count;
    if (pack.phenotype == 1 || pack.phenotype == 0) {
      std::array<double, 3>& sums = pack.phenotype == 1 ? affected : unaffected;
      for (std::size_t c = 0; c < 3; ++c)
        sums[c] += (weight[c] / (weight[0] + weight[1] + weight[2])) * pack.count;
    }
  }
  std::array<double, 3> penetrance{};
  for (std::size_t c = 0; c < 3; ++c) {
    const double n = unaffected[c] + affected[c];
    penetrance[c] = n == 0.0 ? 0.0 : affected[c] / n;
  }
  set_penetrances(table, penetrance);
  double t = 0.0;
  for (std::size_t h = 0; h < H; ++h) t += f_new[h];
  for (std::size_t h = 0; h < H; ++h) f_new[h] /= t;
  return t;
}

// The loop of the plain algorithm is
//   L_prev = L(f_0);  repeat { f_k = step(f_k-1); L = L(f_k); change = |L - L_prev| }
//   while change > tolerance;
// L(f_k) and step(f_k) use the same products f[i] f[j] q[c] with the same penetrances, so one
// pass gives both. Its step is speculative: it goes to `next` and becomes the estimate only when
// the change says the loop goes on; otherwise f1 keeps the previous estimate, as it must.
double EM_iteration_with_penetrance(estimate_set& table, std::vector<double>& f1,
                                    std::vector<double>& f2, std::vector<double>& f_subject,
                                    int* steps) {
  em_kernel kernel(table);
  return EM_iteration_with_penetrance(table, kernel, f1, f2, f_subject, steps);
}

double EM_iteration_with_penetrance(estimate_set& table, em_kernel& kernel, std::vector<double>& f1,
                                    std::vector<double>& f2, std::vector<double>& f_subject,
                                    int* steps) {
  const auto H = static_cast<std::size_t>(table.number_of_haplotypes);
  if (f2.size() != H || kernel.number_of_haplotypes() != H)
    throw std::invalid_argument("EM_iteration_with_penetrance: starting frequencies not of size H");
  f1.resize(H);
  f_subject.assign(H, 0.0);
  std::vector<double> next(H);
  std::array<double, 3> penetrance_next{};

  set_penetrances(table, {starting_penetrance, starting_penetrance, starting_penetrance});
  double likelihood_prev = 0.0;
  kernel.step(table, f2, f1, penetrance_next, &likelihood_prev);
  set_penetrances(table, penetrance_next);
  std::swap(f1, f2);
  int taken = 1;
  double likelihood = likelihood_prev;
  for (;;) {
    table.report_progress(run_stage::em_steps, taken);
    kernel.step(table, f2, next, penetrance_next, &likelihood);
    const double change = std::fabs(likelihood - likelihood_prev);
    likelihood_prev = likelihood;
    if (!(change > em_tolerance)) break;  // a change that is not a number stops the loop too
    set_penetrances(table, penetrance_next);
    std::swap(f1, next);  // f1: the new estimate, next: spare
    std::swap(f1, f2);    // f2: the new estimate, f1: the one before
    ++taken;
  }
  if (steps != nullptr) *steps = taken;
  return likelihood;
}

double diplotype_probability_with_penetrance(int number_of_combi, std::span<const diplotype> combi,
                                             std::span<const diploclass> dclass, int phenotype,
                                             const estimate_set& table, std::span<const double> f,
                                             std::span<double> p_subj) {
  const std::array<double, 3>& q = penetrance_vector(table, phenotype);
  const auto n = static_cast<std::size_t>(number_of_combi);
  double s = 0.0;
  for (std::size_t d = 0; d < n; ++d) {
    p_subj[d] = f[static_cast<std::size_t>(combi[d].first)] *
                f[static_cast<std::size_t>(combi[d].second)] * q[dclass[d].penetrance_class];
    s += p_subj[d];
  }
  for (std::size_t d = 0; d < n; ++d) p_subj[d] /= s;
  return s;
}

}  // namespace velmora
