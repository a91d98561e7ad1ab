#include "cohort/vcf_cohort.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "records/faults.h"
#include "reader_test_files.h"

using namespace velmora;

namespace {

using codes = std::vector<std::uint8_t>;

const std::string header =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=1>\n##contig=<ID=2>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\tS4\tS5\tS6\n";

std::string site_line(const std::string& chrom_pos_id, const std::string& alleles, const std::string& calls) {
  return chrom_pos_id + "\t" + alleles + "\t.\t.\t.\tGT\t" + calls + "\n";
}

cohort_genotypes read(const scratch_folder& dir, const std::string& body, const site_selection& selection,
                      const call_reading& reading = {}) {
  return read_vcf_cohort(dir.write("c.vcf", header + body), selection, reading);
}

using flags = std::vector<call_flag>;
constexpr call_flag no = call_flag::none, other = call_flag::other_allele, haploid = call_flag::haploid;

flags flags_of(const cohort_site& site) {
  flags all;
  for (std::size_t s = 0; s < site.codes.size(); ++s) all.push_back(site.flag_of(s));
  return all;
}

const std::string two_sites = site_line("2\t50\trs4", "T\tC", "0/1\t0/0\t1/1\t0/0\t0/0\t0/0") +
                              site_line("1\t100\trs1", "C\tT", "0/0\t0/1\t1|0\t1/1\t./.\t0/.");

TEST(ReadVcfCohort, CodesCountCopiesOfAltAndIgnorePhase) {
  scratch_folder dir;
  const std::string body =
      site_line("1\t100\trs1", "C\tT", "0/0\t0/1\t1|0\t1/1\t./.\t0/.") +
      site_line("1\t200\t.", "A\t.", "0/0\t0|0\t.\t./.\t0/0\t0/0") +
      "1\t300\trs3\tG\tA\t.\t.\t.\tDP:GT\t3:1/1\t4:.|1\t5:0|1\t6:1/0\t7:./0\t.:0/0\n";
  const cohort_genotypes c = read(dir, body, site_selection::by_names({"rs1", "1:200", "rs3"}, "--loci"));
  EXPECT_EQ(c.samples, (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S6"}));
  EXPECT_TRUE(c.file_status.empty());
  ASSERT_EQ(c.sites.size(), 3u);
  EXPECT_EQ(c.sites[0].codes, (codes{0, 1, 1, 2, 3, 3}));
  EXPECT_EQ(c.sites[1].name, "1:200");
  EXPECT_EQ(c.sites[1].first_allele, "A");
  EXPECT_EQ(c.sites[1].second_allele, "");  // a one-allele site; a lone "." is a missing call
  EXPECT_EQ(c.sites[1].codes, (codes{0, 0, 3, 3, 0, 0}));
  EXPECT_EQ(c.sites[2].codes, (codes{2, 3, 1, 1, 3, 0}));  // GT found after another FORMAT field
  EXPECT_EQ(c.sites[2].first_allele + c.sites[2].second_allele, "GA");
}

// Named sites keep the order asked for (a target is given in it); a region's sites come in the
// header's order of chromosomes, whatever the file's.
TEST(ReadVcfCohort, NamedSitesInTheOrderAskedForARegionsInGenomicOrder) {
  scratch_folder dir;
  for (const auto& [names, first] : {std::pair{std::vector<std::string>{"rs4", "rs1"}, "rs4"}, {{"rs1", "rs4"}, "rs1"}}) {
    const cohort_genotypes c = read(dir, two_sites, site_selection::by_names(names, "--loci"));
    ASSERT_EQ(c.sites.size(), 2u);
    EXPECT_EQ(c.sites[0].name, first);
    EXPECT_EQ(c.sites[c.sites[0].name == "rs4" ? 0 : 1].codes, (codes{1, 0, 2, 0, 0, 0}));
  }
  // Chromosome 2 stands first in the file, but the header orders 1 before 2.
  const cohort_genotypes region = read(dir, two_sites, site_selection::by_region({"chr1", 1, 1000}).for_listing(10));
  ASSERT_EQ(region.sites.size(), 1u);
  EXPECT_EQ(region.sites[0].name, "rs1");
}

// A listing takes one site, sites of one name at one place (split records) and symbolic alleles,
// which an import refuses.
TEST(ReadVcfCohort, AListingTakesWhatAnImportRefuses) {
  scratch_folder dir;
  const std::string calls = "0/1\t0/0\t0/0\t0/0\t0/0\t0/0";
  const std::string body = site_line("1\t100\trs1", "C\tT", calls) + site_line("1\t100\trs1", "C\tG", calls) +
                           site_line("1\t200\trs2", "T\t<DEL>", calls);
  const auto region = site_selection::by_region({"1", 1, 1000});
  EXPECT_THROW(read(dir, body, region), import_error);
  const cohort_genotypes listed = read(dir, body, region.for_listing(100));
  ASSERT_EQ(listed.sites.size(), 3u);
  EXPECT_EQ(listed.sites[1].second_allele, "G");
  EXPECT_EQ(listed.sites[2].second_allele, "<DEL>");
  EXPECT_EQ(read(dir, body, site_selection::by_names({"rs2"}, "--loci").for_listing(100)).sites.size(), 1u);
  try {
    read(dir, body, site_selection::by_names({"rs2", "1:100:C:T"}, "--loci").for_listing(1));
    ADD_FAILURE() << "two sites listed where one was allowed";
  } catch (const import_error& e) {
    EXPECT_EQ(e.fault(), import_fault::too_many_loci);
  }
}

TEST(ReadVcfCohort, RegionTakesEverySiteBetweenItsBounds) {
  scratch_folder dir;
  const std::string calls = "0/1\t0/0\t0/0\t0/0\t0/0\t0/0";
  const std::string body = site_line("1\t99\ta", "C\tT", calls) + site_line("1\t100\tb", "C\tT", calls) +
                           site_line("1\t200\tc", "C\tT", calls) + site_line("1\t201\tm", "C\tT,G", calls) +
                           site_line("2\t150\te", "C\tT", calls);
  // The multi-allelic site m lies outside the region and does not matter.
  const cohort_genotypes c = read(dir, body, site_selection::by_region(*parse_region("1:100-200")));
  ASSERT_EQ(c.sites.size(), 2u);
  EXPECT_EQ(c.sites[0].name, "b");
  EXPECT_EQ(c.sites[1].name, "c");
  EXPECT_THROW(read(dir, body, site_selection::by_region(*parse_region("1:100-201"))), import_error);
}

struct refusal {
  const char* what;
  std::string body;
  std::vector<std::string> loci;
  import_fault fault;
  std::string site, sample;
};

TEST(ReadVcfCohort, RefusesWhatACodeCannotSayNamingSiteAndSample) {
  const std::string ok = site_line("1\t10\tok", "A\tG", "0/0\t0/0\t0/0\t0/0\t0/0\t0/0");
  const refusal cases[] = {
      {"multi-allelic", ok + site_line("1\t20\tm", "A\tG,T", "0/0\t0/1\t0/2\t0/0\t0/0\t0/0"), {"ok", "m"},
       import_fault::multi_allelic, "m", ""},
      {"triploid call", ok + site_line("1\t20\tt", "A\tG", "0/0\t0/0\t0/1/1\t0/0\t0/0\t0/0"), {"ok", "t"},
       import_fault::not_diploid, "t", "S3"},
      {"allele beyond the site", ok + site_line("1\t20\tb", "A\t.", "0/0\t0/0\t0/0\t0/1\t0/0\t0/0"),
       {"ok", "b"}, import_fault::bad_allele, "b", "S4"},
      {"no GT", ok + "1\t20\tn\tA\tG\t.\t.\t.\tDP\t1\t1\t1\t1\t1\t1\n", {"ok", "n"},
       import_fault::no_genotypes, "n", ""},
      {"duplicate ID", ok + site_line("1\t20\tok", "A\tG", "0/0\t0/0\t0/0\t0/0\t0/0\t0/0"), {"ok"},
       import_fault::duplicate_locus, "ok", ""},
      {"not found", ok, {"ok", "rs9"}, import_fault::locus_not_found, "rs9", ""},
      {"one locus", ok, {"ok"}, import_fault::too_few_loci, "", ""},
      {"truncated record", ok + "1\t20\tx\tA\tG\t.\t.\t.\tGT\t0/0\t0/", {"ok", "x"}, import_fault::malformed, "", ""},
      {"cut after the position", ok + "1\t2", {"ok", "x"}, import_fault::malformed, "", ""},
  };
  for (const refusal& c : cases) {
    scratch_folder dir;
    try {
      read(dir, c.body, site_selection::by_names(c.loci, "--loci"));
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what << ": " << e.what();
      EXPECT_EQ(e.site(), c.site) << c.what;
      EXPECT_EQ(e.sample(), c.sample) << c.what;
      EXPECT_EQ(e.file(), dir.path("c.vcf")) << c.what;
    }
  }
}

TEST(ReadVcfCohort, RefusesBrokenFilesAndDuplicateSamples) {
  scratch_folder dir;
  const auto names = site_selection::by_names({"rs1", "rs4"}, "--loci");
  const auto fault_of = [&](const std::string& path) {
    try {
      read_vcf_cohort(path, names);
    } catch (const import_error& e) {
      return e;
    }
    return import_error(import_fault::no_subjects, "accepted");
  };
  EXPECT_EQ(fault_of(dir.path("missing.vcf")).fault(), import_fault::cannot_open);
  EXPECT_EQ(fault_of(dir.write("junk.vcf", "not a vcf\n")).fault(), import_fault::malformed);
  EXPECT_EQ(fault_of(dir.write("headless.vcf", two_sites)).fault(), import_fault::malformed);
  std::string twice = header;
  twice.replace(twice.find("S5"), 2, "S1");
  const import_error dup = fault_of(dir.write("dup.vcf", twice + two_sites));
  EXPECT_EQ(dup.fault(), import_fault::duplicate_sample);
  EXPECT_EQ(dup.sample(), "S1");
}

TEST(ReadVcfCohort, MoreThanSixteenSitesInARegionAreRefusedWithTheirCountUnlessListed) {
  scratch_folder dir;
  std::string body;
  for (int pos = 1; pos <= 22; ++pos)
    body += site_line("1\t" + std::to_string(pos) + "\t.", "A\tG", "0/0\t0/0\t0/0\t0/0\t0/0\t0/0");
  try {
    read(dir, body, site_selection::by_region(*parse_region("chr1:1-100")));
    ADD_FAILURE() << "accepted";
  } catch (const import_error& e) {
    EXPECT_EQ(e.fault(), import_fault::too_many_loci);
    EXPECT_EQ(e.detail(), "22");
    EXPECT_EQ(e.site(), "chr1:1-100");
  }
  // Listed for a choice among them, the region's sites are all read, up to the listing's limit.
  EXPECT_EQ(read(dir, body, site_selection::by_region(*parse_region("chr1:1-100"), 22)).sites.size(), 22u);
  EXPECT_THROW(read(dir, body, site_selection::by_region(*parse_region("chr1:1-100"), 21)), import_error);
}

// Sites named otherwise than asked: chr1 for 1, CHROM:POS for a site with an ID, the halves of a
// split multi-allelic site by their alleles; a region on a chromosome the file lacks names the
// file's chromosomes; a symbolic allele is refused by name.
TEST(ReadVcfCohort, SitesFoundByPlaceAndRefusalsThatShowTheWay) {
  scratch_folder dir;
  const std::string calls = "0/1\t0/0\t1/1\t0/0\t0/0\t0/0";
  const std::string body = site_line("1\t100\trs1", "C\tT", calls) + site_line("1\t100\trs1", "C\tG", calls) +
                           site_line("1\t200\trs2", "G\t<DEL>", calls) + site_line("2\t50\trs4", "T\tC", calls);
  const cohort_genotypes c = read(dir, body, site_selection::by_names({"chr1:100:G:C", "chr2:50"}, "--loci"));
  ASSERT_EQ(c.sites.size(), 2u);
  EXPECT_EQ(c.sites[0].name, "chr1:100:G:C");
  EXPECT_EQ(c.sites[0].second_allele, "G");
  EXPECT_EQ(c.sites[1].name, "chr2:50");
  EXPECT_EQ(c.sites[1].chrom, "2");
  using fault = std::tuple<import_fault, std::string, std::string>;  // fault, site, detail
  const auto fault_of = [&](const site_selection& selection) {
    try {
      read(dir, body, selection);
    } catch (const import_error& e) {
      return fault{e.fault(), e.site(), e.detail()};
    }
    return fault{import_fault::no_subjects, "accepted", ""};
  };
  EXPECT_EQ(fault_of(site_selection::by_names({"rs1", "rs4"}, "--loci")),
            fault(import_fault::duplicate_locus, "rs1", "in the file"));
  EXPECT_EQ(fault_of(site_selection::by_names({"rs2", "rs4"}, "--loci")),
            fault(import_fault::symbolic_allele, "rs2", "<DEL>"));
  EXPECT_EQ(fault_of(site_selection::by_region(*parse_region("chr10:1-100"))),
            fault(import_fault::chromosome_absent, "chr10", "1, 2"));
  EXPECT_EQ(fault_of(site_selection::by_region(*parse_region("chr1:150-250"))),
            fault(import_fault::symbolic_allele, "rs2", "<DEL>"));
  // A batch takes every site of a name or place, whatever its alleles, and refuses none.
  const cohort_genotypes patients =
      read(dir, body, site_selection::for_loci({"rs1", "rs9"}, {{"chr1", 200, {}, {}}}, "d.txt"));
  EXPECT_EQ(patients.sites.size(), 3u);
}

// What a code cannot hold is unknown and flagged, not refused: a haploid call, another ALT of a
// multi-allelic record (the ALT chosen by CHROM:POS:REF:ALT), an ALT of a sister record at the
// same CHROM:POS (as bcftools norm -m- splits one), and for a batch every ALT becomes a site.
TEST(ReadVcfCohort, CallsACodeCannotHoldAreUnknownAndFlagged) {
  scratch_folder dir;
  const std::string multi = site_line("1\t100\trs1", "G\tA,T", "0/2\t0/1\t1|1\t2/2\t./.\t0/0") +
                            site_line("1\t200\trs2", "C\tT", "0\t1\t0/1\t.\t1/1\t0/0");
  const cohort_genotypes c = read(dir, multi, site_selection::by_names({"1:100:G:A", "rs2"}, "--loci"));
  ASSERT_EQ(c.sites.size(), 2u);
  EXPECT_EQ(c.sites[0].second_allele, "A");
  EXPECT_EQ(c.sites[0].codes, (codes{3, 1, 2, 3, 3, 0}));
  EXPECT_EQ(flags_of(c.sites[0]), (flags{other, no, no, other, no, no}));
  EXPECT_EQ(c.sites[1].codes, (codes{3, 3, 1, 3, 2, 0}));
  EXPECT_EQ(flags_of(c.sites[1]), (flags{haploid, haploid, no, no, no, no}));  // "." is missing

  // The same site split into sister records gives the same codes at either half.
  const std::string split = site_line("1\t100\trs1", "G\tA", "0/0\t0/1\t1|1\t0/0\t./.\t0/0") +
                            site_line("1\t100\trs1", "G\tT", "0/1\t0/0\t0|0\t1/1\t./.\t0/0") +
                            site_line("1\t200\trs2", "C\tT", "0/0\t0/0\t0/1\t0/0\t1/1\t0/0");
  for (const char* locus : {"1:100:G:A", "1:100:A:G"}) {
    const cohort_genotypes halves = read(dir, split, site_selection::by_names({locus, "rs2"}, "--loci"));
    EXPECT_EQ(halves.sites[0].codes, (codes{3, 1, 2, 3, 3, 0})) << locus;
    EXPECT_EQ(flags_of(halves.sites[0]), (flags{other, no, no, other, no, no})) << locus;
  }
  const cohort_genotypes other_half = read(dir, split, site_selection::by_names({"1:100:G:T", "rs2"}, "--loci"));
  EXPECT_EQ(other_half.sites[0].codes, (codes{1, 3, 3, 2, 3, 0}));

  // A multi-allelic site asked for by its ID alone is refused; a batch takes each ALT as a site.
  EXPECT_THROW(read(dir, multi, site_selection::by_names({"rs1", "rs2"}, "--loci")), import_error);
  const cohort_genotypes patients = read(dir, multi, site_selection::for_loci({"rs1"}, {}, "d.txt"));
  ASSERT_EQ(patients.sites.size(), 2u);
  EXPECT_EQ(patients.sites[1].second_allele, "T");
  EXPECT_EQ(patients.sites[1].codes, (codes{1, 3, 3, 2, 3, 0}));
}

// Sites without GT: calls from GP (else DS) within the hard-call threshold of 0, 1 or 2, as plink2
// --hard-call-threshold makes them (its calls for this file at 0.1 and 0.2); none without it.
TEST(ReadVcfCohort, ImputedDosagesByTheHardCallThreshold) {
  scratch_folder dir;
  const std::string dosage_header =
      "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
      "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Genotype probabilities\">\n"
      "##FORMAT=<ID=DS,Number=A,Type=Float,Description=\"Dosage\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\tS4\n";
  const std::string body =
      "1\t100\trs1\tC\tT\t.\t.\t.\tGP\t0.95,0.05,0\t0.1,0.85,0.05\t0.02,0.08,0.9\t.\n"
      "1\t200\trs2\tG\tA\t.\t.\t.\tDS\t0.05\t1.3\t1.92\t.\n"
      "1\t300\trs3\tG\tA\t.\t.\t.\tGP:DS\t0.91,0.09,0:1.5\t0,0,1:0\t.:1\t0.5,0.5,0:0.5\n";
  const std::string path = dir.write("d.vcf", dosage_header + body);
  const auto loci = site_selection::by_names({"rs1", "rs2", "rs3"}, "--loci");
  struct threshold_case {
    double threshold;
    codes rs1, rs2, rs3;
  };
  for (const threshold_case& t : {threshold_case{0.1, {0, 1, 3, 3}, {0, 3, 2, 3}, {0, 2, 3, 3}},
                                  threshold_case{0.2, {0, 1, 2, 3}, {0, 3, 2, 3}, {0, 2, 3, 3}}}) {
    const cohort_genotypes c = read_vcf_cohort(path, loci, {t.threshold, 0});
    EXPECT_EQ(c.sites[0].codes, t.rs1) << t.threshold;
    EXPECT_EQ(c.sites[1].codes, t.rs2) << t.threshold;
    EXPECT_EQ(c.sites[2].codes, t.rs3) << t.threshold;  // GP before DS
  }
  try {
    read_vcf_cohort(path, loci);
    ADD_FAILURE() << "dosages taken without a threshold";
  } catch (const import_error& e) {
    EXPECT_EQ(e.fault(), import_fault::no_genotypes);
    EXPECT_EQ(e.detail(), "dosages");
  }
}

// A file htslib reads with warnings is read, each warning once; a broken record names its line
// and htslib's reason.
TEST(ReadVcfCohort, WhatHtslibReadsWithWarningsIsRead) {
  scratch_folder dir;
  const std::string bare =
      "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n"
      "1\t100\trs1\tC\tT\t.\t.\tAF=0.5\tGT:XX\t0/1:a\t1/1:b\n"
      "2\t100\trs2\tC\tT\t.\t.\tAF=0.5\tGT:XX\t0/0:a\t0/1:b\n";
  const auto loci = site_selection::by_names({"rs1", "rs2"}, "--loci");
  const cohort_genotypes c = read_vcf_cohort(dir.write("bare.vcf", bare), loci);
  EXPECT_EQ(c.sites[1].codes, (codes{0, 1}));
  const std::string at = dir.path("bare.vcf") + ": the header has no ";
  EXPECT_EQ(c.warnings, (std::vector<std::string>{at + "##contig line for 1, 2; read on as htslib does",
                                                  at + "##INFO line for AF; read on as htslib does",
                                                  at + "##FORMAT line for GT, XX; read on as htslib does"}));
  try {
    read_vcf_cohort(dir.write("cut.vcf", bare + "2\t300\trs3\tC\tT\t.\t.\t.\tGT\t0/1\n"), loci);
    ADD_FAILURE() << "a cut record was taken";
  } catch (const import_error& e) {
    EXPECT_EQ(e.line(), 5);
    EXPECT_EQ(e.detail(), "a broken record (10 columns where the header has 11)");
  }
}

TEST(ParseRegion, AcceptsChromFromToAndSinglePositionsWhenAsked) {
  const auto r = parse_region("chr1:100-200");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->chrom, "chr1");
  EXPECT_EQ(r->from, 100);
  EXPECT_EQ(r->to, 200);
  EXPECT_TRUE(parse_region("HLA:A:5-6"));  // the last colon separates the span
  for (const char* bad : {"1", "1:", ":5-6", "1:6-5", "1:0-5", "1:a-5", "1:5-", "1:5"})
    EXPECT_FALSE(parse_region(bad)) << bad;
  const auto one = parse_region("1:5", true);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->from, one->to);
}

}  // namespace
