// Regularised incomplete gamma functions and ln Gamma. Invalid arguments and non-convergence go
// through numeric_failure() (a numeric_error), never ending the process.
#pragma once

namespace velmora {

double gammp(double a, double x);  // P(a, x)
double gammq(double a, double x);  // Q(a, x) = 1 - P(a, x)
double log_gammq(double a, double x);  // ln Q(a, x), finite where Q underflows to 0
void gser(double& gamser, double a, double x, double& gln);  // series, x < a + 1
void gcf(double& gammcf, double a, double x, double& gln);   // continued fraction, x >= a + 1
double gammln(double xx);                                    // ln Gamma(xx), xx > 0

}  // namespace velmora
