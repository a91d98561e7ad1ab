// Profile-likelihood intervals of the penetrances. For class c the interval is the set of p with
//   log10 L(p) >= log10 L_max - chi2_{df, 0.95} / (2 ln 10),
// L(p) being the likelihood with penetrance c set to p while the frequencies and the other
// penetrances keep their estimates (the factor 2 ln 10 turns the statistic 2 ln(L_max / L) into a
// drop of log10 L). Each end is found from the estimate outwards: halving the distance to the end
// until a trial falls below the cut-off, then bisecting the bracket so found.

#include "engine/penetrance_interval.h"

#include <cmath>

#include "numeric/chi_square.h"

namespace velmora {

namespace {

constexpr double resolution = 1e-05;      // width at which both search phases stop
constexpr double lower_end = 0.0;          // a penetrance is a probability
constexpr double upper_end = 1.0;

struct profile {
  estimate_set& table;
  const likelihood_function_t& likelihood_function;
  int c;       // class searched
  double cut;  // log10 likelihood at the edge of the interval
  int& trials;  // of all classes so far, for the progress report

  // log10 likelihood with penetrance c at x.
  double trial(double x) const {
    table.report_progress(run_stage::intervals, ++trials);
    table.penetrance[c] = x;
    table.non_penetrance[c] = 1.0 - x;
    return likelihood_function(table, table.frequency);
  }

  // The end of the interval between est and `end`.
  double bound(double est, double end) const {
    // Phase 1: trials at end + (est - end) / 2, / 4, ... until one falls below the cut-off. The
    // last trial at or above it (or est itself) is inside, the first below it outside.
    double inside = est;
    double outside = est;
    double x = (end + inside) * 0.5;
    bool crossed = false;
    while (std::fabs(x - end) > resolution) {
      if (trial(x) < cut) {
        outside = x;
        crossed = true;
        break;
      }
      inside = x;
      x = (end + x) * 0.5;
    }
    // No crossing: est lies within 2e-5 of the end, or the likelihood stays at or above the
    // cut-off all the way, so the whole range up to the end is inside.
    if (!crossed) return end;
    // Phase 2: bisection of [inside, outside]; a likelihood equal to the cut-off counts as
    // outside here. The bound is the midpoint of the final bracket, not itself tried.
    x = (outside + inside) * 0.5;
    while (std::fabs(inside - outside) > resolution) {
      if (trial(x) > cut) {
        inside = x;
      } else {
        outside = x;
      }
      x = (inside + outside) * 0.5;
    }
    return x;
  }
};

}  // namespace

int Confidence_interval_for_penetrance(estimate_set& table,
                                       const likelihood_function_t& likelihood_function) {
  const double chi =
      calc_statistic_by_chi_square(table.number_of_parameters, 1.0 - confidence_level / 100.0);
  const double l_max = likelihood_function(table, table.frequency);
  const double cut = l_max - chi / (2.0 * std::log(10.0));
  const int classes = static_cast<int>(model_class_count(table.mode));
  int trials = 0;
  for (int c = 0; c < classes; ++c) {
    const double est = table.penetrance[c];
    const double est_complement = table.non_penetrance[c];
    const profile search{table, likelihood_function, c, cut, trials};
    table.penetrance_ci[c][0] = search.bound(est, lower_end);
    table.penetrance_ci[c][1] = search.bound(est, upper_end);
    table.penetrance[c] = est;
    table.non_penetrance[c] = est_complement;
  }
  return 0;
}

}  // namespace velmora
