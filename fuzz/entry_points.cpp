/*
 * Runs each reader, or the whole risk calculation, on one fuzz input and checks the result against
 * the properties its callers rely on. Each entry point writes the bytes to a file or fileset
 * through fuzz_input.h and calls the code under test. It swallows that code's typed errors and
 * turns a broken property into fuzz_property_broken through require. The set_dat and calculation
 * targets first run read_dat for the file's counts, which size the records or bound the input. The
 * cohort readers share check_cohort for their code, flag and order rules.
 */
#include "entry_points.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/control_table.h"
#include "records/faults.h"
#include "records/estimation_records.h"
#include "text/field_splitter.h"
#include "fuzz_input.h"
#include "input/genotype_choices.h"
#include "input/genotype_file.h"
#include "records/genotype_records.h"
#include "cohort/phenotype_table.h"
#include "cohort/plink_cohort.h"
#include "cohort/vcf_cohort.h"
#include "risk/risk_calculation.h"

using namespace velmora;

namespace {

void require(bool property, const char* what) {
  if (!property) throw fuzz_property_broken(what);
}

// set_dat: more subjects than a fuzz input can hold lines for; the reader runs out of lines then.
constexpr std::int32_t set_dat_subject_bound = 100000;

// calculation: small enough that no single input takes long.
constexpr std::size_t genotype_bytes = 8;
constexpr std::int32_t calculation_loci_bound = 6;
constexpr std::int32_t calculation_subject_bound = 64;

// Loads the file into records sized for `loci` and `subjects`; `expect_refusal`: they are not the
// file's counts, so set_dat must refuse.
void load(const std::string& path, std::int32_t loci, std::int32_t subjects, bool expect_refusal) {
  genotype_data population;
  // There is one slot more than there are subjects: slot 0 holds the keyed-in genotype, and
  // subjects fill 1..subjects, which is what the checks below read.
  population.allocate(loci, subjects + 1);
  std::vector<std::uint8_t> keyin(static_cast<std::size_t>(loci));
  // Codes cycle 0, 1, 2, 3, 0, ..., so any write into slot 0 shows as a changed code.
  for (std::size_t k = 0; k < keyin.size(); ++k) keyin[k] = static_cast<std::uint8_t>(k % 4);
  population.set_keyin_genotype(keyin);
  estimate_set record;
  std::string trace;
  try {
    // A typed input error is an accepted outcome, including the expected refusals.
    set_dat(path, population, record, &trace);
  } catch (const input_error&) {
    return;
  }
  // Reached only when set_dat returned normally, which the refusal cases must not do.
  require(!expect_refusal, "set_dat took a file whose counts differ from the records");
  for (std::size_t k = 0; k < keyin.size(); ++k)
    require(population.Subjects[0].Locus[k].allele_code == keyin[k], "set_dat wrote slot 0");
  for (std::int32_t s = 1; s <= subjects; ++s)
    for (std::int32_t j = 0; j < loci; ++j) {
      const std::uint8_t c = population.Subjects[s].Locus[j].allele_code;
      require(c <= 3, "a stored code outside 0..3");
      require(population.Locus_List[j].number_of_allele == 2 || c == 0,
              "a one-allele locus with a code other than 0");
    }
  // The shift is only done below 32 loci. No bit of target_haplotype may be set at or above the
  // locus count.
  require(loci >= 32 || (record.target_haplotype >> loci) == 0, "a target bit beyond the loci");
  require(record.mode >= 0 && record.mode <= 3, "a mode outside 0..3");
}

// Codes as the readers promise them: one per sample, 0..3, no second-allele call at a one-allele
// site; sites in genomic order.
void check_cohort(const cohort_genotypes& cohort) {
  for (const cohort_site& site : cohort.sites) {
    require(site.codes.size() == cohort.samples.size(), "not one code a sample");
    for (const std::uint8_t code : site.codes) require(code <= 3, "a code outside 0..3");
    // A site without a second allele may hold only codes 0 and 3.
    require(!site.second_allele.empty() ||
                std::all_of(site.codes.begin(), site.codes.end(), [](std::uint8_t c) { return c == 0 || c == 3; }),
            "a one-allele site with a second-allele call");
    // An empty flag list stands for no flags at all.
    require(site.flags.empty() || site.flags.size() == site.codes.size(), "not one flag a sample");
    for (std::size_t s = 0; s < site.flags.size(); ++s)
      require(site.flags[s] == call_flag::none || site.codes[s] == 3, "a flagged call that is not unknown");
  }
  require(std::is_sorted(cohort.sites.begin(), cohort.sites.end(),
                         [](const cohort_site& a, const cohort_site& b) {
                           // Sorts by chromosome rank, then by position. Equal keys count as in
                           // order.
                           return a.chrom_rank != b.chrom_rank ? a.chrom_rank < b.chrom_rank
                                                               : a.position < b.position;
                         }),
          "sites out of genomic order");
}

// Half bytes 0..3 are the codes themselves, 15 a code out of range; the rest fold onto 0..3.
std::uint8_t code_of(unsigned nibble) {
  // Code 7 lies outside 0..3, so the calculation also meets out-of-range codes. For example,
  // nibble 6 folds to 2 and nibble 15 gives 7.
  if (nibble == 15) return 7;
  return static_cast<std::uint8_t>(nibble & 3u);
}

}  // namespace

int fuzz_read_control(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);
  in_file table;
  try {
    const std::string names = read_control(table, path);
    // The window splits the name list into its phenotype box: one entry per table row.
    require(table.count == static_cast<std::int32_t>(table.phenotype_name.size()),
            "count differs from the entries");
    // With no entries, the split of the name list is not checked.
    if (table.count > 0)
      require(splitm(names).size() == static_cast<std::size_t>(table.count),
              "the name list splits into another number of entries");
  } catch (const input_error&) {
  }
  return 0;
}

int fuzz_read_dat(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);
  // Starting at -1 lets the catch see whether a failed read_dat left loci at 0.
  std::int32_t loci = -1, subjects = -1;
  std::string trace;
  try {
    const std::vector<std::string> choices = read_dat(path, loci, subjects, &trace);
    // A successful read has 2..16 loci and one choice string per locus plus one.
    require(loci >= 2 && loci <= 16 && subjects >= 0, "counts outside their range");
    require(choices.size() == static_cast<std::size_t>(loci) + 1, "not one choice string a locus");
  } catch (const input_error&) {
    require(loci == 0, "a failed read reports loci");
  }
  return 0;
}

int fuzz_set_dat(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);
  std::int32_t loci = 0, subjects = 0;
  try {
    read_dat(path, loci, subjects);
  } catch (const input_error&) {
    return 0;
  }
  // Returning -1 tells libFuzzer not to keep a file that claims more subjects than the bound.
  if (subjects > set_dat_subject_bound) return -1;
  // The file's own counts must be accepted.
  load(path, loci, subjects, false);
  // The file changed between selection and calculation, as far as the records know.
  load(path, loci, subjects + 1, true);
  // One locus fewer must be refused too. This is only tried above 2 loci, the least count that
  // read_dat returns.
  if (loci > 2) load(path, loci - 1, subjects, true);
  return 0;
}

int fuzz_calculation(const std::uint8_t* data, std::size_t size) {
  // The first 8 bytes are the keyed-in genotype; the data file is everything after them.
  if (size < genotype_bytes) return -1;
  const std::string& path = fuzz_input_file(data + genotype_bytes, size - genotype_bytes);
  std::int32_t loci = 0, subjects = 0;
  try {
    read_dat(path, loci, subjects);
  } catch (const input_error&) {
    return 0;
  }
  // Larger files return -1 so that no single input runs long.
  if (loci > calculation_loci_bound || subjects > calculation_subject_bound) return -1;

  risk_request request;
  request.data_file = path;
  request.estimates_file = fuzz_output_dir() + "/estimates.txt";
  request.trace_dir = fuzz_output_dir();
  request.expected_loci = loci;
  request.expected_subjects = subjects;
  for (std::int32_t k = 0; k < loci; ++k) {
    // Locus k reads half byte k, low half first. Locus 0 comes from byte 0's low half and locus 3
    // from byte 1's high half. With at most 6 loci, only bytes 0..2 are read.
    const std::uint8_t byte = data[k / 2];
    request.genotype.push_back(code_of(k % 2 == 0 ? byte & 0x0fu : byte >> 4));
  }
  try {
    const risk_outcome outcome = run_risk_calculation(request);
    // A run that returns must give both texts.
    require(!outcome.population_text.empty() && !outcome.risk_text.empty(), "an empty text");
    require(!outcome.estimates_error, "the estimates file was not written");  // our own folder
  } catch (const input_error&) {
  } catch (const estimation_error&) {
  } catch (const numeric_error&) {
  }
  return 0;
}

int fuzz_phenotype_table(const std::uint8_t* data, std::size_t size) {
  try {
    const phenotype_table table =
        parse_phenotype_table(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", "", "");
    for (const auto& [id, status] : table) {
      // Every ID must be non-empty with no blank at either end, and every status must lie in
      // -1..1.
      require(!id.empty() && id.front() != ' ' && id.back() != ' ', "an ID empty or with blanks around it");
      require(status >= -1 && status <= 1, "a status outside -1..1");
    }
  } catch (const import_error&) {
  }
  return 0;
}

int fuzz_plink_fileset(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t lengths = 4;
  if (size < lengths) return -1;
  // The two lengths are little-endian. Bytes 0x10 0x00 0x20 0x01 give 16 bytes of .fam and 288 of
  // .bim.
  const std::size_t fam = data[0] | (data[1] << 8), bim = data[2] | (data[3] << 8);
  // Returns -1 for inputs whose lengths run past their bytes.
  if (lengths + fam + bim > size) return -1;
  const std::string& prefix = fuzz_fileset_prefix();
  write_fuzz_file(prefix + ".fam", data + lengths, fam);
  write_fuzz_file(prefix + ".bim", data + lengths + fam, bim);
  // The .bed file takes whatever follows the .fam and .bim bytes.
  write_fuzz_file(prefix + ".bed", data + lengths + fam + bim, size - lengths - fam - bim);
  try {
    const cohort_genotypes cohort =
        read_plink_cohort(prefix, site_selection::by_region({"1", 1, std::int64_t{1} << 40}));
    require(cohort.sites.size() >= 2 && cohort.sites.size() <= 16, "a site count outside 2..16");
    // The PLINK reader gives each sample a file status, while the VCF reader below must give none.
    require(cohort.file_status.size() == cohort.samples.size(), "not one status a sample");
    check_cohort(cohort);
  } catch (const import_error&) {
  } catch (const input_error&) {
  }
  return 0;
}

int fuzz_vcf_import(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz_input_file(data, size);
  // As an import takes a region, and as a batch looks for loci by name and by place.
  try {
    const cohort_genotypes cohort = read_vcf_cohort(path, site_selection::by_region({"chr1", 1, std::int64_t{1} << 40}));
    require(cohort.sites.size() >= 2 && cohort.sites.size() <= 16, "a site count outside 2..16");
    require(cohort.file_status.empty(), "a status from a VCF");
    check_cohort(cohort);
  } catch (const import_error&) {
  }
  try {
    // This looks up sites both by name and by chromosome and position, with and without the "chr"
    // prefix.
    const site_selection loci = site_selection::for_loci(
        {"rs1", "rs4", "1:300", "rs1801279"}, {{"chr1", 200, {}, {}}, {"2", 50, {}, {}}, {"chr8", 18400282, {}, {}}},
        "fuzz");
    check_cohort(read_vcf_cohort(path, loci));
  } catch (const import_error&) {
  }
  // By place with alleles, choosing an ALT of a multi-allelic record or a half of a split one, and
  // with imputed GP/DS made calls; haploid and other-ALT calls come back flagged, never refused.
  try {
    const site_selection places = site_selection::by_names({"1:100:G:A", "1:100:G:T", "rs2", "X:5000000"}, "fuzz");
    const call_reading reading{0.1, 0};
    const cohort_genotypes cohort = read_vcf_cohort(path, places, reading);
    // A site returned for the locus "1:100:G:A" must carry A as one of its two alleles.
    for (const cohort_site& site : cohort.sites)
      require(site.name != "1:100:G:A" || site.second_allele == "A" || site.first_allele == "A",
              "a CHROM:POS:REF:ALT locus without its ALT");
    check_cohort(cohort);
  } catch (const import_error&) {
  }
  return 0;
}
