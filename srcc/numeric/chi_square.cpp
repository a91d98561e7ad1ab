// The chi-square distribution through the incomplete gamma function:
//   P(chi2_df > x) = Q(df / 2, x / 2).

#include "numeric/chi_square.h"

#include <algorithm>
#include <cmath>

#include "numeric/incomplete_gamma.h"

namespace velmora {

namespace {

// Bracket of the inversion: any statistic of interest lies far below 99999.
constexpr double statistic_low = 0.0;
constexpr double statistic_high = 99999.0;
// Width at which the bisection stops: well beyond the six digits the results are printed with.
constexpr double bracket_width = 1e-6;

}  // namespace

// Bisection on x for Q(df/2, x/2) = p_value. Q falls as x grows, so a trial whose tail is too
// small lies above the answer. The first trial point is df / sqrt(p_value), not the bracket's
// middle; later ones are midpoints. The answer is the last trial point, the middle of the final
// bracket, which is never evaluated itself.
double calc_statistic_by_chi_square(int df, double p_value) {
  // The trivial tails are answered before df is looked at, so they hold for any df.
  if (p_value <= 0.0) return statistic_high;
  if (p_value >= 1.0) return statistic_low;
  double lower = statistic_low;
  double upper = statistic_high;
  double trial = df / std::sqrt(p_value);
  const double a = df / 2.0;
  while (upper - lower > bracket_width) {
    const double q = gammq(a, trial / 2.0);
    if (q < p_value) {
      upper = trial;
    } else {
      lower = trial;
    }
    trial = (upper + lower) * 0.5;
  }
  return trial;
}

double calc_p_value_by_chi_square(int df, double x) { return gammq(df / 2.0, x / 2.0); }

double minus_log10_p_by_chi_square(int df, double x) {
  // At x = 0 the log is -0: the tail prints as 0, not -0.
  return std::max(0.0, -log_gammq(df / 2.0, x / 2.0) / std::log(10.0));
}

}  // namespace velmora
