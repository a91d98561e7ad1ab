// EM estimation of haplotype frequencies and penetrances, the likelihood of the data, and the
// posterior probabilities of one pack's diplotypes. Likelihoods are base-10 logarithms.
#pragma once

#include <span>
#include <vector>

#include "records/estimation_records.h"

namespace velmora {

class em_kernel;

// Starting frequencies: init_type 1 draws random_number() for each entry and normalises; any
// other type gives 1/H everywhere. Returns 0.
int Init_frequency(estimate_set& table, std::span<double> f_init, int init_type);

// Runs EM from the frequencies in `f2` (penetrances start at 0.1) until the log10 likelihood
// changes by no more than log10(1.00001). On return `f2` holds the final estimate and `f1` the one
// before (vectors are exchanged, never copied); the penetrances stay in `table`. Returns the
// log10 likelihood of the final estimate. `f2` has H entries; `f1` and `f_subject` are sized to H.
// `steps` (optional) receives the number of EM steps taken. Each pass over the packs gives the
// likelihood of the current estimate and the next step together (em_kernel); the next step is
// kept only when the loop goes on, so the results equal those of the plain loop over
// Pop_frequency_with_penetrance and Total_likelihood_with_penetrance bit for bit.
double EM_iteration_with_penetrance(estimate_set& table, std::vector<double>& f1,
                                    std::vector<double>& f2, std::vector<double>& f_subject,
                                    int* steps = nullptr);

// The same with a kernel built by the caller from `table` (after the inheritance model), so that
// one kernel serves the estimation and the likelihood evaluations after it.
double EM_iteration_with_penetrance(estimate_set& table, em_kernel& kernel, std::vector<double>& f1,
                                    std::vector<double>& f2, std::vector<double>& f_subject,
                                    int* steps = nullptr);

// Convergence tolerance of the EM loop on the change of the log10 likelihood: log10(1.00001).
inline constexpr double em_tolerance = 4.342923104481638e-06;
// Every penetrance starts here; its complement starts at 1 - 0.1.
inline constexpr double starting_penetrance = 0.1;

// One EM step from `f` into `f_new`; new penetrances into `table`. Returns the sum of `f_new`
// before normalisation (the number of subjects in all packs). A plain pass over all H entries per
// pack: the reference that em_kernel::step must equal.
double Pop_frequency_with_penetrance(estimate_set& table, std::span<const double> f,
                                     std::span<double> f_new, std::span<double> f_subject);

// Sum over packs of count * log10(sum over the pack's diplotypes of f[i] f[j] q[class]).
double Total_likelihood_with_penetrance(const estimate_set& table, std::span<const double> f);

// The same total; also stores each pack's log10 likelihood in `l_subject` (tot_group entries).
double Subject_likelihood_with_penetrance(const estimate_set& table, std::span<const double> f,
                                          std::span<double> l_subject);

// Posterior of each diplotype of one pack into `p_subj`; returns their sum before normalising.
double diplotype_probability_with_penetrance(int number_of_combi, std::span<const diplotype> combi,
                                             std::span<const diploclass> dclass, int phenotype,
                                             const estimate_set& table, std::span<const double> f,
                                             std::span<double> p_subj);

}  // namespace velmora
