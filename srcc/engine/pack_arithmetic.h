// The arithmetic of one pack in an EM step. With S = sum over its diplotypes of f[i] f[j] q[c],
// the pack's likelihood term is count log10 S; the expectation gives each diplotype the weight
// w = f[i] f[j] q[c] (halved for a heterozygous pair, whose share goes half to each of its two
// haplotypes), its positions the sums fs of their weights, T the sum of fs in position order,
// each haplotype (fs / T) count, and each class the share (W[c] / (W[0] + W[1] + W[2])) count.
// Each routine gives the bits of the plain step, which does the same over all H haplotypes: the
// entries of haplotypes the pack does not list are +0.0 there, and adding +0.0 changes no sum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/pack_lists.h"

namespace velmora {

// One pack of a pack_lists.
struct pack_view {
  const std::uint32_t* pairs;
  const std::uint8_t* classes;
  std::size_t number_of_pairs;
  const std::uint32_t* haplotypes;  // by position, ascending
  std::size_t number_of_haplotypes;
  std::uint8_t one_class;  // as pack_entry::one_class
};
pack_view view_of(const pack_lists& lists, const pack_entry& pack);

struct pack_sums {
  double likelihood;             // S
  std::array<double, 3> weight;  // W[c]
};

// S of the pack for the frequencies `f` (by haplotype) and the weights `q` (by class).
double pack_likelihood_sum(const pack_view& pack, const double* f, const double* q);

// S and W, and the weights of every position into `fs` (number_of_haplotypes entries, all +0.0 on
// entry), each position's in the order of the diplotypes.
pack_sums expect_pack(const pack_view& pack, const double* f, const double* q, double* fs);

// T: fs[0] + fs[1] + ... in this order.
double pack_total(const double* fs, std::size_t number_of_haplotypes);

// f_new[h] += (fs / T) count for the pack's haplotypes, in position order, and fs back to +0.0
// (`shares` is scratch of the same size): divide_and_scale, then add_shares.
void add_pack_shares(const pack_view& pack, double t, double count, std::size_t H, double* fs,
                     double* shares, double* f_new);

// f_new[h] += shares[k] for the pack's haplotypes, in position order, the shares (fs / T) count
// divided before. When 0 / T is not 0 (T is 0 or not a number) every other haplotype below H
// receives (0 / T) count as well, as in the plain step.
void add_shares(const pack_view& pack, const double* shares, double t, double count, std::size_t H,
                double* f_new);

}  // namespace velmora
