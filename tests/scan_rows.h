// A small scan made by hand for the tests of its texts: two loci A/G and C/T, ten subjects, an
// estimated GENOTYPE row (GC), an estimated DOMINANT row (AC) and a failed RECESSIVE row (AT).
#pragma once

#include <exception>
#include <stdexcept>

#include "records/genotype_records.h"
#include "scan/haplotype_scan.h"

inline velmora::genotype_data two_locus_subjects() {
  velmora::genotype_data subjects;
  subjects.allocate(2, 10);
  subjects.Locus_List[0].Allele_Name = {"A", "G"};
  subjects.Locus_List[1].Allele_Name = {"C", "T"};
  return subjects;
}

inline velmora::scan_result three_row_scan() {
  velmora::scan_result scan;
  scan.null.affected = 4;
  scan.null.unaffected = 6;
  scan.null.case_share = 0.4;
  scan.candidates = 3;
  velmora::scan_row top;
  top.haplotype = 0b10;
  top.frequency = 0.4;
  top.mode = velmora::mode_genotype;
  top.penetrance = {0.1, 0.2, 0.6};
  top.penetrance_ci = {{{0.05, 0.2}, {0.1, 0.35}, {0.3, 0.9}}};
  top.log10_likelihood = -12.345678;
  top.statistic = 12.3456;
  top.df = 2;
  top.p_value = 2.085e-03;
  top.minus_log10_p = 2.680898;
  top.adjusted_p = 6.255e-03;
  top.em_steps = 7;
  velmora::scan_row second;
  second.haplotype = 0b00;
  second.frequency = 0.25;
  second.mode = velmora::mode_dominant;
  second.penetrance = {0.3, 0.45, 0.9};  // the third entry is no class of the model
  second.penetrance_ci = {{{0.1, 0.5}, {0.2, 0.7}, {0.0, 1.0}}};
  second.log10_likelihood = -14.5;
  second.statistic = 0.5;
  second.df = 1;
  second.p_value = 0.4795;
  second.minus_log10_p = 0.319211;
  second.adjusted_p = 1.0;
  second.em_steps = 12;
  velmora::scan_row failed;
  failed.haplotype = 0b01;
  failed.frequency = 0.3;
  failed.mode = velmora::mode_recessive;
  failed.failure = std::make_exception_ptr(std::runtime_error("no"));
  scan.rows = {top, second, failed};
  return scan;
}
