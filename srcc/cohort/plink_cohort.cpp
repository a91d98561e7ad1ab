#include "cohort/plink_cohort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>

#include "records/faults.h"
#include "text/text_lines.h"

namespace velmora {

namespace {

// The first bytes of a SNP-major .bed: two magic bytes and the mode byte 1 (variant-major).
constexpr std::array<unsigned char, 3> bed_magic = {0x6c, 0x1b, 0x01};
constexpr std::size_t fam_fields = 6;  // FID IID father mother sex status
constexpr std::size_t bim_fields = 6;  // chromosome ID cM position A1 A2

// Our code of each 2-bit .bed value: 00 homozygous A1 (two copies of the second allele), 01
// missing, 10 heterozygous, 11 homozygous A2.
constexpr std::array<std::uint8_t, 4> code_of_bed_value = {2, 3, 1, 0};

std::vector<std::string> blank_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while ((start = line.find_first_not_of(" \t\r", start)) != std::string::npos) {
    const std::size_t end = line.find_first_of(" \t\r", start);
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

// The lines of a whitespace-separated text file, each cut into fields; empty lines are kept as
// empty field lists so that line numbers stay those of the file.
template <typename Visit>
void read_fields(const std::string& path, std::size_t needed, const stop_request* stop, Visit visit) {
  text_line_reader reader(path);
  text_line line;
  while (reader.read(line)) {
    check_stop(stop);
    if (line.has_nul) throw import_error(import_fault::malformed, path, "a NUL byte", line.number);
    std::vector<std::string> fields = blank_fields(line.text);
    if (fields.size() < needed)
      throw import_error(import_fault::malformed, path,
                         std::to_string(fields.size()) + " fields, " + std::to_string(needed) + " needed",
                         line.number);
    visit(line.number, fields);
  }
}

bool missing_allele(const std::string& allele) { return allele == "." || allele == "0"; }

int fam_status(const std::string& field) { return field == "2" ? 1 : field == "1" ? 0 : -1; }

// A variant of the .bim: where its genotypes lie in the .bed, and its alleles.
struct bim_variant {
  std::uint64_t index = 0;
  std::string first, second;
};

struct bim_site {
  cohort_site site;
  std::uint64_t index = 0;                // variant index in the .bed
  std::vector<bim_variant> sisters;       // the other variants at its CHROM:POS next to it
};

struct bim_reading {
  std::vector<bim_site> wanted;
  std::uint64_t variants = 0;
  std::size_t beyond = 0;                // wanted sites beyond the selection's room
  std::vector<std::string> chromosomes;  // in order of first appearance
};

// The variants at one CHROM:POS, in .bim order, and the wanted ones among them.
struct bim_group {
  std::string chrom;
  std::int64_t position = -1;
  std::vector<bim_variant> variants;
  std::vector<std::size_t> wanted;  // into bim_reading::wanted

  // Gives each wanted variant of the group the others as its sisters.
  void close(bim_reading& bim) {
    for (const std::size_t w : wanted)
      for (const bim_variant& v : variants)
        if (v.index != bim.wanted[w].index) bim.wanted[w].sisters.push_back(v);
    variants.clear();
    wanted.clear();
  }
};

bim_reading read_bim(const std::string& path, const site_selection& selection, const stop_request* stop) {
  bim_reading bim;
  std::vector<cohort_site> kept;  // without genotypes, for the selection's checks
  std::map<std::string, int> chrom_rank;
  bim_group group;
  read_fields(path, bim_fields, stop, [&](int line, const std::vector<std::string>& f) {
    std::int64_t position = 0;
    const auto [end, ec] = std::from_chars(f[3].data(), f[3].data() + f[3].size(), position);
    if (ec != std::errc() || end != f[3].data() + f[3].size() || position < 0)
      throw import_error(import_fault::malformed, path, "the position \"" + f[3] + "\" is not a number", line);
    const std::uint64_t index = bim.variants++;
    const auto rank = chrom_rank.try_emplace(f[0], static_cast<int>(chrom_rank.size()));
    if (rank.second) bim.chromosomes.push_back(f[0]);
    if (group.chrom != f[0] || group.position != position) {
      group.close(bim);
      group.chrom = f[0];
      group.position = position;
    }
    group.variants.push_back({index, f[5], missing_allele(f[4]) ? "" : f[4]});
    const auto wanted = selection.wanted({f[1], f[0], position, f[5], missing_allele(f[4]) ? "" : f[4]});
    if (!wanted) return;
    const std::string* name = &wanted->name;
    if (!selection.has_room(kept.size())) {
      ++bim.beyond;
      return;
    }
    if (missing_allele(f[5]))
      throw import_error(import_fault::malformed, path, "the A2 allele is missing", line, *name);
    cohort_site site;
    site.name = *name;
    site.chrom = f[0];
    site.position = position;
    site.chrom_rank = rank.first->second;
    site.first_allele = f[5];
    if (!missing_allele(f[4])) site.second_allele = f[4];
    selection.keep(path, site, kept);
    group.wanted.push_back(bim.wanted.size());
    bim.wanted.push_back({std::move(site), index, {}});
  });
  group.close(bim);
  return bim;
}

// The codes of variant `index` in the .bed (`block` bytes a variant).
std::vector<std::uint8_t> read_codes(std::ifstream& in, std::uint64_t index, std::uint64_t block, std::uint64_t samples,
                                     const std::string& bed, const std::string& site) {
  std::vector<unsigned char> bytes(block);
  in.seekg(static_cast<std::streamoff>(bed_magic.size() + index * block));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(block));
  if (!in) throw import_error(import_fault::malformed, bed, "cannot read the variant", 0, site);
  std::vector<std::uint8_t> codes(samples);
  for (std::uint64_t s = 0; s < samples; ++s) codes[s] = code_of_bed_value[(bytes[s / 4] >> (2 * (s % 4))) & 3u];
  return codes;
}

// A sample carrying, in a sister variant, an allele that the site does not have is coded unknown
// at the site, as a VCF's split records are read.
void blank_sister_carriers(cohort_site& site, const bim_variant& sister, const std::vector<std::uint8_t>& codes) {
  const auto foreign = [&](const std::string& allele) {
    return !allele.empty() && allele != site.first_allele && allele != site.second_allele;
  };
  for (std::size_t s = 0; s < codes.size(); ++s) {
    const std::uint8_t code = codes[s];
    if (code == 3 || site.codes[s] == 3) continue;
    if ((code > 0 && foreign(sister.second)) || (code < 2 && foreign(sister.first)))
      site.flag(s, call_flag::other_allele);
  }
}

}  // namespace

cohort_genotypes read_plink_cohort(const std::string& prefix, const site_selection& selection, bool fid_iid,
                                   const call_reading& reading, const stop_request* stop) {
  const std::string fam = prefix + ".fam", bim = prefix + ".bim", bed = prefix + ".bed";
  cohort_genotypes cohort;
  std::map<std::string, std::string> family_of;
  read_fields(fam, fam_fields, stop, [&](int line, const std::vector<std::string>& f) {
    const std::string id = fid_iid ? f[0] + "_" + f[1] : f[1];
    const auto [seen, added] = family_of.try_emplace(id, f[0]);
    if (!added)
      throw import_error(import_fault::duplicate_sample, fam, seen->second != f[0] ? "families differ" : "", line,
                         {}, id);
    cohort.samples.push_back(id);
    cohort.file_status.push_back(fam_status(f[5]));
    cohort.sex.push_back(f[4] == "1" ? 1 : f[4] == "2" ? 2 : 0);
  });
  bim_reading read = read_bim(bim, selection, stop);
  const std::uint64_t variants = read.variants;
  std::vector<bim_site>& wanted = read.wanted;

  std::ifstream in(bed, std::ios::binary);
  if (!in) throw import_error(import_fault::cannot_open, bed, std::strerror(errno));
  std::array<unsigned char, 3> magic{};
  in.read(reinterpret_cast<char*>(magic.data()), magic.size());
  if (!in || magic != bed_magic) throw import_error(import_fault::bed_magic, bed);
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(in.tellg());
  const std::uint64_t samples = cohort.samples.size();
  const std::uint64_t block = (samples + 3) / 4;
  const std::uint64_t expected = bed_magic.size() + variants * block;
  if (size != expected)
    throw import_error(import_fault::bed_size, bed,
                       "expected " + std::to_string(expected) + " bytes for " + std::to_string(variants) +
                           " variants and " + std::to_string(samples) + " samples, found " + std::to_string(size));

  bool on_x = false;
  const bool males = std::find(cohort.sex.begin(), cohort.sex.end(), 1) != cohort.sex.end();
  for (bim_site& w : wanted) {
    check_stop(stop);
    w.site.codes = read_codes(in, w.index, block, samples, bed, w.site.name);
    for (std::uint64_t s = 0; s < samples; ++s)
      if (w.site.second_allele.empty() && (w.site.codes[s] == 1 || w.site.codes[s] == 2))
        throw import_error(import_fault::bad_allele, bed, "A1", 0, w.site.name, cohort.samples[s]);
    // plink writes a male's chrX call outside the pseudo-autosomal regions as a homozygote.
    on_x = on_x || chromosome_key(w.site.chrom) == "X";
    if (males && male_haploid_at(w.site.chrom, w.site.position, reading.build, bim, w.site.name))
      for (std::uint64_t s = 0; s < samples; ++s)
        if (cohort.sex[s] == 1 && w.site.codes[s] != 3) w.site.flag(s, call_flag::haploid);
    for (const bim_variant& sister : w.sisters)
      blank_sister_carriers(w.site, sister, read_codes(in, sister.index, block, samples, bed, w.site.name));
    cohort.sites.push_back(std::move(w.site));
  }
  if (on_x)
    cohort.x_regions = reading.build != 0 ? x_regions_text(reading.build) + " (--build)"
                                          : "GRCh37 and GRCh38 alike at these positions";
  selection.finish(bim, cohort.sites, read.beyond, read.chromosomes);
  return cohort;
}

}  // namespace velmora
