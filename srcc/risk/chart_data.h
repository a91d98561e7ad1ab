// What the chart window and a patient's printed report show of one calculation, taken out of the
// run's records so that it outlives them: the reported haplotype frequencies, the penetrances with
// their intervals, the subjects they rest on and the keyed-in genotype's diplotypes with its onset
// probability. Plain values and UTF-8 labels, built without any window, so that windows and
// reports only draw them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct risk_outcome;

struct chart_data {
  // Haplotypes whose frequency is at least the reporting cut, most frequent first (the rows of
  // the frequency table).
  std::vector<std::string> haplotype_labels;  // haplotype texts
  std::vector<double> haplotype_frequencies;

  // Penetrances: one entry per class line of the population text, in class order.
  std::string model;  // "遺伝形式：優性" and the like; empty for none
  std::string target;  // the target haplotype's text, "*" at loci it leaves open
  std::vector<std::string> penetrance_labels;  // "GTTCAAG を持たない場合" and the like
  std::vector<double> penetrances;
  std::vector<double> penetrance_lower;  // 95 % interval
  std::vector<double> penetrance_upper;
  // Expected subjects of the data file in each class, and affected of those (class_basis).
  std::vector<double> penetrance_subjects;
  std::vector<double> penetrance_affected;
  // Subjects of the data file by phenotype: 1, 0 and any other.
  std::int32_t affected = 0, unaffected = 0, unknown_phenotype = 0;

  // The keyed-in genotype: its diplotypes of probability at least the reporting cut, largest
  // first (the breakdown rows), and its onset probability with the interval.
  std::vector<std::string> diplotype_labels;  // the two haplotype texts, a blank between
  std::vector<double> diplotype_probabilities;
  std::vector<int> diplotype_classes;  // penetrance class of each diplotype
  // With the phenotype's allele table, each diplotype's allele names ("NAT2*4/*6A") and phenotype
  // class (未定義 where the table has none); empty without a table.
  std::vector<std::string> diplotype_names;
  std::vector<std::string> phenotype_classes;
  double subject_risk = 0.0;
  double subject_risk_lower = 0.0;
  double subject_risk_upper = 0.0;
};

// Whether class `c`'s penetrance, and the keyed-in onset probability (a breakdown row in a class
// that is not), rest on at least one expected subject; true where the counts are not given.
bool class_estimable(const chart_data& data, std::size_t c);
bool keyin_estimable(const chart_data& data);

// The charts of a finished calculation: what its report shows, with the result texts' labels, and
// the data file's subjects by phenotype.
chart_data make_chart_data(const risk_outcome& outcome);

}  // namespace velmora

