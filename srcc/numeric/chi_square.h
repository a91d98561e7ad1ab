// The chi-square distribution: statistic for an upper-tail probability and back.
#pragma once

namespace velmora {

// The x with P(chi2_df > x) = p_value; 99999.0 for p_value <= 0, 0.0 for p_value >= 1.
double calc_statistic_by_chi_square(int df, double p_value);
// gammq(df / 2, x / 2).
double calc_p_value_by_chi_square(int df, double x);
// -log10 P(chi2_df > x): finite however large x is, where the p-value itself underflows to 0.
double minus_log10_p_by_chi_square(int df, double x);

}  // namespace velmora
