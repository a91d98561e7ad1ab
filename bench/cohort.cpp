/*
 * Checks cohort settings, draws a synthetic cohort from them and writes it as genotype data file
 * text. generate_cohort checks the scalar settings, then calls check_names, penetrances_of,
 * draw_founders and target_of in that order before drawing the subjects. Every draw comes from one
 * cohort_random seeded once, so moving any draw changes the bytes a given seed produces.
 * Haplotypes are bit masks with the first locus in the highest bit; pattern_bits and bits_pattern
 * convert them to and from '0'/'1' text. drifted_founders and parse_founder_table build founder
 * tables for settings.founders, and format_cohort turns a cohort into file text.
 */
#include "cohort.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

namespace {

// Founder weights fall geometrically with rank, each scaled by a random factor in [0.5, 1.5),
// which gives the skewed frequency spectrum typical of a candidate gene's haplotypes.
constexpr double founder_weight_ratio = 0.6;
// Used only when settings.haplotypes is 0, capped by the number of distinct patterns the free loci
// allow.
constexpr int default_founders = 8;

// Draws of our own: the standard distributions may give other numbers in another library version.
class cohort_random {
 public:
  explicit cohort_random(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1) from the top 53 bits of one output.
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  // Uniform integer in [0, n), without modulo bias (rejection of the incomplete last block).
  std::uint64_t below(std::uint64_t n) {
    // limit is the largest multiple of n not above UINT64_MAX, so each residue gets the same
    // number of accepted outputs; for example, with n = 2 it is UINT64_MAX - 1. n must not be 0.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x;
    do {
      x = engine_();
    } while (x >= limit);
    return x % n;
  }

 private:
  // Advanced by every draw in order; the order of calls in generate_cohort fixes the output for a
  // seed.
  std::mt19937_64 engine_;
};

std::string locus_text(int locus) { return "locus " + std::to_string(locus); }

// Locus 0 takes the highest bit; with 7 loci, j = 0 gives 64 and j = 6 gives 1.
std::uint32_t bit_of_locus(int loci, int j) { return std::uint32_t{1} << (loci - 1 - j); }

// The pattern's own length is the locus count; "0100100" with '1' gives 32 | 4 = 36.
std::uint32_t pattern_bits(const std::string& pattern, char one) {
  std::uint32_t bits = 0;
  const int n = static_cast<int>(pattern.size());
  for (int j = 0; j < n; ++j)
    if (pattern[j] == one) bits |= bit_of_locus(n, j);
  return bits;
}

// Inverse of pattern_bits: 36 with 7 loci gives "0100100".
std::string bits_pattern(std::uint32_t bits, int loci) {
  std::string text;
  for (int j = 0; j < loci; ++j) text += (bits & bit_of_locus(loci, j)) ? '1' : '0';
  return text;
}

bool plain_field(const std::string& s) {
  return s.find_first_of("\t\n\r") == std::string::npos;
}

// Fills c's name vectors in locus order, one entry per locus; the defaults are SNP1, SNP2, ... and
// A/G.
void check_names(const cohort_settings& s, cohort& c, const std::vector<bool>& one_allele) {
  const int loci = s.loci;
  if (!s.locus_names.empty() && static_cast<int>(s.locus_names.size()) != loci)
    throw cohort_error("--locus-names gives " + std::to_string(s.locus_names.size()) +
                       " names for " + std::to_string(loci) + " loci");
  if (!s.allele_names.empty() && static_cast<int>(s.allele_names.size()) != loci)
    throw cohort_error("--allele-names gives " + std::to_string(s.allele_names.size()) +
                       " pairs for " + std::to_string(loci) + " loci");
  for (int j = 0; j < loci; ++j) {
    std::string name = s.locus_names.empty() ? "SNP" + std::to_string(j + 1) : s.locus_names[j];
    if (name.empty() || name[0] == '#' || !plain_field(name))
      throw cohort_error(locus_text(j + 1) + ": a locus name must be non-empty, without TAB or "
                         "line end, and must not begin with '#'");
    std::string pair = s.allele_names.empty() ? "A/G" : s.allele_names[j];
    const auto slash = pair.find('/');
    // Without a slash the whole text is the first name, and the empty second name fails unless the
    // locus has one allele.
    std::string a = pair.substr(0, slash);
    std::string b = slash == std::string::npos ? std::string{} : pair.substr(slash + 1);
    // A second name given for a one-allele locus is dropped rather than rejected.
    if (one_allele[j]) b.clear();
    if (a.empty() || a.size() > 3 || !plain_field(a) || b.size() > 3 || !plain_field(b) ||
        (!one_allele[j] && (b.empty() || a == b)))
      throw cohort_error(locus_text(j + 1) + ": allele names '" + pair +
                         "' must be two different names of 1 to 3 bytes, as in C/T");
    // The genotype choice list of a two-allele locus holds both names in 28 bytes.
    if (!one_allele[j] && a.size() + b.size() > 3)
      throw cohort_error(locus_text(j + 1) + ": the two allele names '" + pair +
                         "' may have 3 bytes together at most");
    c.locus_names.push_back(name);
    c.first_allele.push_back(a);
    c.second_allele.push_back(b);
  }
}

// Index 0 is the non-carrier class; the remaining entries follow the classes generate_cohort
// computes. The negated range test also rejects NaN.
std::vector<double> penetrances_of(const cohort_settings& s) {
  const bool genotype = s.mode == "GENOTYPE";
  std::vector<double> p = s.penetrance;
  if (p.empty()) {
    if (s.mode == "DOMINANT") p = {0.05, 0.30};
    if (s.mode == "RECESSIVE") p = {0.05, 0.40};
    if (genotype) p = {0.05, 0.25, 0.60};
  }
  if (p.size() != (genotype ? 3u : 2u))
    throw cohort_error("--penetrance needs " + std::string(genotype ? "3" : "2") +
                       " values for mode " + s.mode);
  for (double v : p)
    if (!(v >= 0.0 && v <= 1.0)) throw cohort_error("a penetrance must lie in [0, 1]");
  return p;
}

// Given founders are checked and scaled to sum 1 in their given order; for example, weights 2 and
// 6 become 0.25 and 0.75. Otherwise distinct random patterns are drawn with 0 at every one-allele
// locus.
std::vector<cohort_founder> draw_founders(const cohort_settings& s, std::uint32_t fixed_zero,
                                          cohort_random& rng) {
  const int loci = s.loci;
  std::vector<cohort_founder> founders;
  if (!s.founders.empty()) {
    double total = 0.0;
    for (const cohort_founder& f : s.founders) {
      if (static_cast<int>(f.pattern.size()) != loci ||
          f.pattern.find_first_not_of("01") != std::string::npos)
        throw cohort_error("founder '" + f.pattern + "' is not a 0/1 pattern of " +
                           std::to_string(loci) + " loci");
      if (pattern_bits(f.pattern, '1') & fixed_zero)
        throw cohort_error("founder '" + f.pattern + "' carries a second allele at a one-allele "
                           "locus");
      if (!(f.frequency > 0.0)) throw cohort_error("founder '" + f.pattern + "' has no weight");
      total += f.frequency;
    }
    for (const cohort_founder& f : s.founders) founders.push_back({f.pattern, f.frequency / total});
    return founders;
  }
  // For example, 2 loci with one fixed leave 1 free locus, so at most 2 patterns and a default of
  // min(8, 2) = 2.
  const int free_loci = loci - std::popcount(fixed_zero);
  const int wanted =
      s.haplotypes != 0 ? s.haplotypes : std::min(default_founders, 1 << free_loci);
  // Asking for more patterns than exist would make the loop below never end.
  if (wanted < 1 || (free_loci < 31 && wanted > (1 << free_loci)))
    throw cohort_error("--haplotypes must lie between 1 and " +
                       std::to_string(1L << std::min(free_loci, 30)) + " here");
  const std::uint32_t all = (std::uint32_t{1} << loci) - 1;
  std::vector<std::uint32_t> patterns;
  // The draw covers all patterns before the fixed loci are cleared, so a draw that turns into a
  // duplicate after clearing is simply redrawn.
  while (static_cast<int>(patterns.size()) < wanted) {
    const std::uint32_t h = static_cast<std::uint32_t>(rng.below(std::uint64_t{all} + 1)) &
                            ~fixed_zero;
    if (std::find(patterns.begin(), patterns.end(), h) == patterns.end()) patterns.push_back(h);
  }
  // Founder i weighs 0.6^i times a factor in [0.5, 1.5); with 3 founders, the weights are 1·u0,
  // 0.6·u1 and 0.36·u2 before normalising.
  double total = 0.0, scale = 1.0;
  std::vector<double> weight;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    weight.push_back(scale * (0.5 + rng.uniform()));
    total += weight.back();
    scale *= founder_weight_ratio;
  }
  for (std::size_t i = 0; i < patterns.size(); ++i)
    founders.push_back({bits_pattern(patterns[i], loci), weight[i] / total});
  // The sort is stable, so equal weights keep their draw order; the default target (the second
  // founder) depends on this order.
  std::stable_sort(founders.begin(), founders.end(),
                   [](const cohort_founder& x, const cohort_founder& y) {
                     return x.frequency > y.frequency;
                   });
  return founders;
}

std::string target_of(const cohort_settings& s, const std::vector<cohort_founder>& founders,
                      std::uint32_t fixed_zero) {
  std::string target = s.target;
  // An empty target takes the second founder, or the only one when there is just one.
  if (target.empty()) target = founders[founders.size() > 1 ? 1 : 0].pattern;
  if (static_cast<int>(target.size()) > s.loci ||
      target.find_first_not_of("01*") != std::string::npos)
    throw cohort_error("--target '" + target + "' must be at most " + std::to_string(s.loci) +
                       " characters of 0, 1 and *");
  // A short target is padded with '0'; "01" with 4 loci becomes "0100", and mask {3} then makes it
  // "01*0".
  target.resize(s.loci, '0');
  for (int k : s.mask) {
    if (k < 1 || k > s.loci) throw cohort_error("--mask names no locus: " + std::to_string(k));
    target[k - 1] = '*';
  }
  if (pattern_bits(target, '1') & fixed_zero)
    throw cohort_error("--target '" + target + "' carries a second allele at a one-allele locus");
  return target;
}

}  // namespace

// Founder i copies ancestor i mod ancestors and flips each locus with probability mutation_rate.
// Equal patterns sum their weights in the map, so the table comes out in ascending pattern value
// and unnormalised; draw_founders normalises it.
std::vector<cohort_founder> drifted_founders(int loci, const founder_drift& drift, std::uint64_t seed) {
  if (loci < 1 || loci > cohort_max_loci || drift.ancestors < 1 || drift.founders < 1)
    throw cohort_error("--drift needs at least one ancestor and one founder");
  std::mt19937_64 rng(seed * 7919 + 17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::uint32_t all = (std::uint32_t{1} << loci) - 1;
  std::vector<std::uint32_t> ancestors;
  for (int a = 0; a < drift.ancestors; ++a) ancestors.push_back(static_cast<std::uint32_t>(rng()) & all);
  std::map<std::uint32_t, double> weight_of;
  double weight = 1.0;
  for (int i = 0; i < drift.founders; ++i, weight *= drift.weight_ratio) {
    std::uint32_t h = ancestors[static_cast<std::size_t>(i % drift.ancestors)];
    for (int k = 0; k < loci; ++k)
      if (unit(rng) < drift.mutation_rate) h ^= std::uint32_t{1} << k;
    weight_of[h] += weight * (0.5 + unit(rng));
  }
  std::vector<cohort_founder> table;
  for (const auto& [h, w] : weight_of) table.push_back({bits_pattern(h, loci), w});
  return table;
}

// Patterns are not checked here; draw_founders checks them against the locus count.
std::vector<cohort_founder> parse_founder_table(const std::string& text) {
  std::vector<cohort_founder> founders;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Strips the CR of CRLF line ends so that strtod sees the number alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    cohort_founder f;
    std::string rest;
    if (!(fields >> f.pattern) || !(fields >> rest))
      throw cohort_error("frequency table line " + std::to_string(number) +
                         ": expected a pattern and a frequency");
    char* end = nullptr;
    f.frequency = std::strtod(rest.c_str(), &end);
    // Rejects a weight with trailing characters, such as "0.2x", and any third field.
    if (end == rest.c_str() || *end != '\0' || (fields >> rest))
      throw cohort_error("frequency table line " + std::to_string(number) +
                         ": expected a pattern and a frequency");
    founders.push_back(f);
  }
  if (founders.empty()) throw cohort_error("the frequency table lists no haplotype");
  return founders;
}

// Out-of-range scalar settings are rejected before anything is drawn.
cohort generate_cohort(const cohort_settings& s) {
  if (s.loci < 2 || s.loci > cohort_max_loci)
    throw cohort_error("--loci must lie between 2 and " + std::to_string(cohort_max_loci));
  if (s.subjects < 1) throw cohort_error("--subjects must be at least 1");
  if (!(s.unknown_rate >= 0.0 && s.unknown_rate <= 1.0))
    throw cohort_error("--unknown-rate must lie in [0, 1]");
  if (s.mode != "DOMINANT" && s.mode != "RECESSIVE" && s.mode != "GENOTYPE")
    throw cohort_error("--mode must be DOMINANT, RECESSIVE or GENOTYPE");

  // fixed_zero collects the bits of the one-allele loci, which founders and the target must leave
  // at 0.
  std::vector<bool> one_allele(s.loci, false);
  std::uint32_t fixed_zero = 0;
  for (int k : s.one_allele_loci) {
    if (k < 1 || k > s.loci)
      throw cohort_error("--one-allele-locus names no locus: " + std::to_string(k));
    one_allele[k - 1] = true;
    fixed_zero |= bit_of_locus(s.loci, k - 1);
  }

  cohort c;
  check_names(s, c, one_allele);
  const std::vector<double> penetrance = penetrances_of(s);
  cohort_random rng(s.seed);
  c.founders = draw_founders(s, fixed_zero, rng);
  c.target = target_of(s, c.founders, fixed_zero);
  c.mode = s.mode;
  c.description = s.description;
  c.comments = s.comments;

  const std::uint32_t target_bits = pattern_bits(c.target, '1');
  const std::uint32_t mask_bits = pattern_bits(c.target, '*');
  std::vector<std::uint32_t> founder_bits;
  for (const cohort_founder& f : c.founders) founder_bits.push_back(pattern_bits(f.pattern, '1'));
  // Inverse-CDF over the founders in table order. The last founder takes whatever remains, so
  // rounding in the running sum never leaves u unmatched; with 0.66, 0.20, ..., u = 0.7 passes
  // 0.66 and stops at 0.86 on the second founder.
  auto draw_haplotype = [&] {
    const double u = rng.uniform();
    double cumulative = 0.0;
    for (std::size_t i = 0; i + 1 < founder_bits.size(); ++i) {
      cumulative += c.founders[i].frequency;
      if (u < cumulative) return founder_bits[i];
    }
    return founder_bits.back();
  };

  // At least 4 digits: 500 subjects give S0001 to S0500, and 12345 subjects give width 5.
  const int width = std::max<int>(4, static_cast<int>(std::to_string(s.subjects).size()));
  for (int i = 1; i <= s.subjects; ++i) {
    cohort_subject subject;
    std::string number = std::to_string(i);
    subject.name = "S" + std::string(width - number.size(), '0') + number;
    const std::uint32_t h1 = draw_haplotype(), h2 = draw_haplotype();
    // A haplotype counts when it equals the target at every locus not shown as '*', so carried is
    // 0, 1 or 2.
    const int carried = ((h1 & ~mask_bits) == target_bits) + ((h2 & ~mask_bits) == target_bits);
    int penetrance_class = carried;  // GENOTYPE: the number of target haplotypes
    if (s.mode == "DOMINANT") penetrance_class = carried >= 1;
    if (s.mode == "RECESSIVE") penetrance_class = carried == 2;
    subject.phenotype = rng.uniform() < penetrance[penetrance_class] ? 1 : 0;
    for (int j = 0; j < s.loci; ++j) {
      // A one-allele locus always gets code 0 and consumes no draw.
      if (one_allele[j]) {
        subject.codes.push_back(0);
        continue;
      }
      const std::uint32_t bit = bit_of_locus(s.loci, j);
      // The code counts the haplotypes carrying the second allele. The unknown draw is taken even
      // when unknown_rate is 0, which keeps the draw sequence fixed.
      const int code = ((h1 & bit) != 0) + ((h2 & bit) != 0);
      subject.codes.push_back(rng.uniform() < s.unknown_rate ? 3 : code);
    }
    c.subjects.push_back(std::move(subject));
  }
  return c;
}

// Writes comment lines, the description, the counts, one line per locus, one per subject, then
// mode and target.
std::string format_cohort(const cohort& c) {
  if (c.description.empty() || c.description[0] == '#' || !plain_field(c.description))
    throw cohort_error("the description must be one non-empty line not beginning with '#'");
  std::string text;
  int number = 0;
  auto line = [&](const std::string& content) {
    ++number;
    // The limit applies to the line without its LF; number counts comment lines too, so the error
    // names the line in the file.
    if (content.size() > static_cast<std::size_t>(cohort_max_line_bytes))
      throw cohort_error("line " + std::to_string(number) + " would have " +
                         std::to_string(content.size()) + " bytes; the limit is " +
                         std::to_string(cohort_max_line_bytes));
    text += content;
    text += '\n';
  };
  for (const std::string& comment : c.comments) {
    if (comment.find('\n') != std::string::npos)
      throw cohort_error("a comment must be one line");
    line("# " + comment);
  }
  line(c.description);
  const std::size_t loci = c.locus_names.size();
  line(std::to_string(loci) + "\t" + std::to_string(c.subjects.size()));
  for (std::size_t j = 0; j < loci; ++j)
    line(c.locus_names[j] + "\t" + c.first_allele[j] +
         (c.second_allele[j].empty() ? "" : "\t" + c.second_allele[j]));
  for (const cohort_subject& subject : c.subjects) {
    std::string content = subject.name + "\t" + std::to_string(subject.phenotype);
    for (int code : subject.codes) content += "\t" + std::to_string(code);
    line(content);
  }
  line(c.mode + "\t" + c.target);
  return text;
}
