// Regularised incomplete gamma functions P(a, x) and Q(a, x) = 1 - P(a, x), and ln Gamma.
//
//   P(a, x) = gamma(a, x) / Gamma(a),   gamma(a, x) = integral from 0 to x of e^-t t^(a-1) dt.
//
// P is summed as a power series where that converges fast (x < a + 1) and Q is taken from a
// continued fraction elsewhere; the other function is 1 minus the one computed.

#include "numeric/incomplete_gamma.h"

#include <cmath>
#include <string>

#include "base/failures.h"

namespace velmora {

namespace {

// Steps allowed to the series and to the continued fraction; both converge in far fewer for the
// chi-square tails in use, and 200 leaves room for large a (the textbook limit of 100 is tight).
constexpr int max_iterations = 200;
// Relative accuracy at which both expansions stop: about six digits, plenty for a p-value.
constexpr double eps = 3e-7;
// Stand-in for a zero denominator in the Lentz recurrence; far below any value that can occur
// (1e-100 instead of the textbook 1e-30, so that tiny intermediate values are not mistaken for 0).
constexpr double fp_min = 1e-100;
// The Lentz recurrence starts its C sequence at 1 / FPMIN, i.e. "infinitely large".
constexpr double lentz_start = 1e+100;

// Lanczos approximation with gamma = 5 and six terms (error below 2e-10 for xx > 0).
constexpr double lanczos_shift = 5.5;                       // gamma + 1/2
constexpr double lanczos_series_start = 1.000000000190015;  // c0 of the series
constexpr double sqrt_two_pi = 2.5066282746310005;          // sqrt(2 pi), front factor
constexpr double lanczos_coefficients[6] = {
    76.18009172947146,     -86.50532032941677,     24.01409824083091,
    -1.231739572450155,    0.1208650973866179e-2,  -0.5395239384953e-5,
};

// e^-x x^a / Gamma(a): the factor both expansions share.
double prefactor(double a, double x, double gln) { return std::exp(-x + a * std::log(x) - gln); }

// The continued fraction of Q by the modified Lentz method:
//   Gamma(a, x) = e^-x x^a / (b0 + a1 / (b1 + a2 / (b2 + ...))),
// b0 = x + 1 - a, partial numerators an = -i (i - a), denominators bi = b0 + 2i. The ratios
// D = 1 / (an D + b) and C = b + an / C are kept away from zero by FPMIN; the product h of
// del = C D converges to the fraction (returned), and the loop stops when del is within EPS of 1.
double continued_fraction(double a, double x) {
  double b = x + 1.0 - a;
  double c = lentz_start;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i <= max_iterations; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < fp_min) d = fp_min;
    c = b + an / c;
    if (std::fabs(c) < fp_min) c = fp_min;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < eps) return h;
  }
  numeric_failure("gcf: no convergence in 200 steps, a", a);
}

// P(a, x) (lower tail) or Q(a, x): the expansion that suits x gives one of them, and the other is
// 1 minus it. `name` is the public function, for the failure message.
double regularised_gamma(double a, double x, bool lower_tail, const char* name) {
  if (x < 0.0) numeric_failure((std::string(name) + ": x < 0").c_str(), x);
  if (a <= 0.0) numeric_failure((std::string(name) + ": a <= 0").c_str(), a);
  double gln = 0.0;
  if (x < a + 1.0) {
    double gamser = 0.0;
    gser(gamser, a, x, gln);
    return lower_tail ? gamser : 1.0 - gamser;
  }
  double gammcf = 0.0;
  gcf(gammcf, a, x, gln);
  return lower_tail ? 1.0 - gammcf : gammcf;
}

}  // namespace

double gammp(double a, double x) { return regularised_gamma(a, x, true, "gammp"); }

double gammq(double a, double x) { return regularised_gamma(a, x, false, "gammq"); }

// Series: gamma(a, x) = e^-x x^a sum_{n>=0} x^n / (a (a+1) ... (a+n)).
// Each term is the previous one times x / (a + n); stop once a term no longer moves the sum.
void gser(double& gamser, double a, double x, double& gln) {
  if (a <= 0.0) numeric_failure("gser: a <= 0", a);
  gln = gammln(a);
  if (x <= 0.0) {
    if (x < 0.0) numeric_failure("gser: x < 0", x);
    gamser = 0.0;
    return;
  }
  double ap = a;
  double term = 1.0 / a;
  double sum = term;
  for (int n = 1; n <= max_iterations; ++n) {
    ap += 1.0;
    term *= x / ap;  // the ratio x / (a + n) first: the last bit decides bisection ties
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * eps) {
      gamser = sum * prefactor(a, x, gln);
      return;
    }
  }
  numeric_failure("gser: no convergence in 200 steps, a", a);
}

// Q(a, x) = e^-x x^a / Gamma(a) times the continued fraction.
void gcf(double& gammcf, double a, double x, double& gln) {
  if (a <= 0.0) numeric_failure("gcf: a <= 0", a);
  if (x < 0.0) numeric_failure("gcf: x < 0", x);
  gln = gammln(a);
  gammcf = prefactor(a, x, gln) * continued_fraction(a, x);
}

double log_gammq(double a, double x) {
  if (x < 0.0) numeric_failure("log_gammq: x < 0", x);
  if (a <= 0.0) numeric_failure("log_gammq: a <= 0", a);
  double gln = 0.0;
  if (x < a + 1.0) {
    double gamser = 0.0;
    gser(gamser, a, x, gln);
    return std::log1p(-gamser);
  }
  gln = gammln(a);
  // The same product as gcf's, taken in logarithms: e^-x underflows long before its log does.
  return -x + a * std::log(x) - gln + std::log(continued_fraction(a, x));
}

// Lanczos approximation of ln Gamma(x):
//   ln Gamma(x) = (x + 0.5) ln(x + 5.5) - (x + 5.5) + ln(sqrt(2 pi) ser / x),
//   ser = c0 + sum_k c_k / (x + k), k = 1..6; the first two terms are the negated tmp below.
double gammln(double xx) {
  if (!(xx > 0.0)) numeric_failure("gammln: xx <= 0", xx);
  const double x = xx;
  double y = xx;
  double tmp = x + lanczos_shift;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = lanczos_series_start;
  for (const double coefficient : lanczos_coefficients) {
    y += 1.0;
    ser += coefficient / y;
  }
  return -tmp + std::log(sqrt_two_pi * ser / x);
}

}  // namespace velmora
