#include "cohort/vcf_cohort.h"

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "records/faults.h"

namespace velmora {

namespace {

// Frees an htslib object with its own release function.
template <auto release>
struct released_by {
  template <typename T>
  void operator()(T* object) const { release(object); }
};
using iterator_ptr = std::unique_ptr<hts_itr_t, released_by<hts_itr_destroy>>;

// A line buffer of htslib's, freed however the reading ends (a refused site throws mid-file).
struct line_buffer {
  kstring_t text = KS_INITIALIZE;
  line_buffer() = default;
  line_buffer(const line_buffer&) = delete;
  line_buffer& operator=(const line_buffer&) = delete;
  ~line_buffer() { ks_free(&text); }
};

constexpr int fixed_columns = 9;  // CHROM POS ID REF ALT QUAL FILTER INFO FORMAT, then the samples

// Ploidy 2 is what a genotype code describes; a haploid call is flagged, more alleles refused.
constexpr int diploid = 2;

// htslib's reason for a record it could not take, from the record's error bits.
std::string htslib_reason(int errcode) {
  if (errcode & BCF_ERR_NCOLS) return "too few columns";
  if (errcode & BCF_ERR_CHAR) return "a character that is not allowed";
  if (errcode & BCF_ERR_LIMITS) return "a value beyond htslib's limits";
  if (errcode & BCF_ERR_CTG_INVALID) return "an invalid chromosome name";
  if (errcode & BCF_ERR_TAG_INVALID) return "an invalid INFO or FORMAT tag";
  return "htslib cannot parse it";
}

// A chromosome or tag the header does not declare: htslib adds it to the header, warns and reads on.
bool fatal(int errcode) { return (errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) != 0; }

// The copies of the second allele in a dosage, when it lies within `threshold` of a whole number
// (plink2's hard call); unknown otherwise.
std::uint8_t hard_call(double dosage, double threshold) {
  const double nearest = std::round(dosage);
  if (!(nearest >= 0.0 && nearest <= 2.0) || std::fabs(dosage - nearest) > threshold) return 3;
  return static_cast<std::uint8_t>(nearest);
}

// The ALTs of a record after the first, as a site_key takes them.
std::vector<std::string_view> other_alts(const bcf1_t& rec) {
  std::vector<std::string_view> alts;
  for (int a = 2; a < rec.n_allele; ++a) alts.emplace_back(rec.d.allele[a] ? rec.d.allele[a] : "");
  return alts;
}

// Records at one CHROM:POS that hold wanted sites, for the second look at the sister records.
struct sister_group {
  std::string chrom;
  std::int64_t position = 0;
  std::vector<std::pair<std::size_t, int>> sites;  // index among the sites read, ordinal of its record
};

// htslib refuses a header that names a sample twice without telling which; for a text VCF the
// #CHROM line says it. "" when there is no such line or no sample is given twice.
std::string sample_given_twice(const std::string& path) {
  std::unique_ptr<htsFile, released_by<hts_close>> fp(hts_open(path.c_str(), "r"));
  if (!fp || hts_get_format(fp.get())->format != vcf) return {};
  line_buffer buffer;
  kstring_t& line = buffer.text;
  std::string twice;
  while (hts_getline(fp.get(), '\n', &line) >= 0 && line.l > 0 && line.s[0] == '#') {
    if (std::strncmp(line.s, "#CHROM", 6) != 0) continue;
    std::set<std::string_view> seen;
    std::string_view rest(line.s, line.l);
    for (int column = 0; !rest.empty() && twice.empty(); ++column) {
      const std::size_t tab = rest.find('\t');
      const std::string_view field = rest.substr(0, tab);
      if (column >= fixed_columns && !seen.insert(field).second) twice = field;
      rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    }
    break;
  }
  return twice;
}

class vcf_reader {
 public:
  vcf_reader(const std::string& path, const site_selection& selection, const call_reading& reading,
             const stop_request* stop)
      : path_(path), selection_(selection), reading_(reading), stop_(stop) {
    errno = 0;
    fp_.reset(hts_open(path.c_str(), "r"));
    if (!fp_) {
      const int error = errno;
      throw import_error(import_fault::cannot_open, path, error ? std::strerror(error) : "not a VCF or BCF file");
    }
    const htsExactFormat format = hts_get_format(fp_.get())->format;
    if (format != vcf && format != bcf)
      throw import_error(import_fault::malformed, path, "not a VCF or BCF file");
    hdr_.reset(bcf_hdr_read(fp_.get()));
    if (!hdr_) {
      const std::string twice = sample_given_twice(path);
      if (!twice.empty()) throw import_error(import_fault::duplicate_sample, path, {}, 0, {}, twice);
      throw import_error(import_fault::malformed, path, "the header cannot be read (a truncated or broken file)");
    }
    rec_.reset(bcf_init());
  }
  ~vcf_reader() {
    std::free(gt_);
    std::free(dosages_);
  }
  vcf_reader(const vcf_reader&) = delete;
  vcf_reader& operator=(const vcf_reader&) = delete;

  cohort_genotypes read() {
    cohort_genotypes cohort;
    const int n = bcf_hdr_nsamples(hdr_.get());
    std::set<std::string> seen;
    for (int s = 0; s < n; ++s) {
      cohort.samples.emplace_back(hdr_->samples[s]);
      if (!seen.insert(cohort.samples.back()).second)
        throw import_error(import_fault::duplicate_sample, path_, {}, 0, {}, cohort.samples.back());
    }
    base_records_ = hdr_->nhrec;
    const auto regions = selection_.index_regions();
    if (!regions || !fetch(*regions, cohort.sites)) stream(cohort.sites);
    end_group();
    note_added_lines(hdr_.get());
    blank_sister_carriers(cohort.sites);
    for (const auto& [kind, names] : added_)
      cohort.warnings.push_back(path_ + ": the header has no " + kind + " line for " + names +
                                "; read on as htslib does");
    cohort.x_regions = x_regions();
    selection_.finish(path_, cohort.sites, beyond_, chromosomes());
    return cohort;
  }

 private:
  // Reads every record; false at the end of the file.
  void stream(std::vector<cohort_site>& sites) {
    if (hts_get_format(fp_.get())->format == vcf) return stream_text(sites);
    for (;;) {
      check_stop(stop_);
      const int status = bcf_read(fp_.get(), hdr_.get(), rec_.get());
      if (status == -1) return;
      if (status < -1 || fatal(rec_->errcode)) broken(htslib_reason(rec_->errcode));
      consider(sites);
    }
  }

  // A text VCF: most of a line is its genotypes, so each line is first parsed with a header that
  // keeps no sample, and only a wanted site is parsed again with its genotypes.
  void stream_text(std::vector<cohort_site>& sites) {
    std::unique_ptr<bcf_hdr_t, released_by<bcf_hdr_destroy>> no_samples(bcf_hdr_dup(hdr_.get()));
    if (!no_samples || bcf_hdr_set_samples(no_samples.get(), nullptr, 0) != 0)
      throw import_error(import_fault::malformed, path_, "the header cannot be read (a truncated or broken file)");
    line_buffer owned_line, owned_copy;
    kstring_t& line = owned_line.text;
    kstring_t& copy = owned_copy.text;
    const std::ptrdiff_t samples = bcf_hdr_nsamples(hdr_.get());
    int status = 0;
    while ((status = hts_getline(fp_.get(), '\n', &line)) >= 0) {
      check_stop(stop_);
      if (line.l == 0) continue;
      // Every line holds the fixed columns and one per sample: a cut line is found here too.
      if (const std::ptrdiff_t tabs = std::count(line.s, line.s + line.l, '\t');
          samples > 0 && tabs != fixed_columns + samples - 1)
        broken(std::to_string(tabs + 1) + " columns where the header has " +
               std::to_string(fixed_columns + samples));
      copy.l = 0;
      kputsn(line.s, line.l, &copy);  // vcf_parse may cut the text it parses
      if (vcf_parse(&copy, no_samples.get(), rec_.get()) < 0 || fatal(rec_->errcode) || bcf_unpack(rec_.get(), BCF_UN_STR) < 0)
        broken(htslib_reason(rec_->errcode));
      const auto site = wanted_record(no_samples.get(), sites);
      if (!site) continue;
      if (vcf_parse(&line, hdr_.get(), rec_.get()) < 0 || fatal(rec_->errcode)) broken(htslib_reason(rec_->errcode));
      take(*site, sites);
    }
    if (status < -1) broken("the file ends inside a compressed block or cannot be read on");
    note_added_lines(no_samples.get());
  }

  // Fetches the regions through the file's index; false when there is no index to use.
  bool fetch(const std::vector<genomic_region>& regions, std::vector<cohort_site>& sites) {
    const bool is_bcf = hts_get_format(fp_.get())->format == bcf;
    std::unique_ptr<hts_idx_t, released_by<hts_idx_destroy>> idx;
    std::unique_ptr<tbx_t, released_by<tbx_destroy>> tbx;
    if (is_bcf)
      idx.reset(bcf_index_load3(path_.c_str(), nullptr, HTS_IDX_SILENT_FAIL));
    else if (hts_get_format(fp_.get())->compression == bgzf)
      tbx.reset(tbx_index_load3(path_.c_str(), nullptr, HTS_IDX_SILENT_FAIL));
    if (!idx && !tbx) return false;
    line_buffer buffer;
    kstring_t& line = buffer.text;
    for (const genomic_region& region : regions) {
      const std::string chrom = file_chromosome(region.chrom);
      const int tid = is_bcf ? bcf_hdr_name2id(hdr_.get(), chrom.c_str()) : tbx_name2id(tbx.get(), chrom.c_str());
      if (tid < 0) continue;  // no site on that chromosome
      iterator_ptr itr(is_bcf ? bcf_itr_queryi(idx.get(), tid, region.from - 1, region.to)
                              : tbx_itr_queryi(tbx.get(), tid, region.from - 1, region.to));
      if (!itr) continue;
      end_group();
      for (;;) {
        check_stop(stop_);
        const int status = is_bcf ? bcf_itr_next(fp_.get(), itr.get(), rec_.get())
                                  : tbx_itr_next(fp_.get(), tbx.get(), itr.get(), &line);
        if (status == -1) break;
        if (status < -1 || (!is_bcf && vcf_parse1(&line, hdr_.get(), rec_.get()) < 0) || fatal(rec_->errcode))
          broken(htslib_reason(rec_->errcode));
        consider(sites);
      }
    }
    return true;
  }

  // A record htslib cannot take: its line in a text VCF (the site before it in a BCF) and why.
  [[noreturn]] void broken(const std::string& reason) const {
    const bool text = hts_get_format(fp_.get())->format == vcf;
    const int line = text && fp_->lineno > 0 && fp_->lineno <= INT_MAX ? static_cast<int>(fp_->lineno) : 0;
    const std::string where = line > 0            ? std::string("a broken record")
                              : last_site_.empty() ? std::string("a broken record before the first site")
                                                   : "a broken or truncated record after site " + last_site_;
    throw import_error(import_fault::malformed, path_, where + " (" + reason + ")", line);
  }

  void consider(std::vector<cohort_site>& sites) {
    if (bcf_unpack(rec_.get(), BCF_UN_STR) < 0) broken(htslib_reason(rec_->errcode));
    if (const auto site = wanted_record(hdr_.get(), sites)) take(*site, sites);
  }

  // The wanted site of the record just read (its strings unpacked) when the selection wants it and
  // there is room for it; a wanted site beyond the room is only counted. Notes the record as the
  // last site read, and its place among the records at its CHROM:POS.
  std::optional<wanted_site> wanted_record(const bcf_hdr_t* header, const std::vector<cohort_site>& sites) {
    const char* chrom = bcf_seqname_safe(header, rec_.get());
    if (last_chrom_ != chrom) {
      last_chrom_ = chrom;
      if (std::find(seen_chromosomes_.begin(), seen_chromosomes_.end(), last_chrom_) == seen_chromosomes_.end())
        seen_chromosomes_.push_back(last_chrom_);
    }
    const std::int64_t position = rec_->pos + 1;
    last_site_ = last_chrom_ + ":" + std::to_string(position);
    if (group_.chrom != last_chrom_ || group_.position != position) {
      end_group();
      group_.chrom = last_chrom_;
      group_.position = position;
    }
    ordinal_ = group_records_++;
    // A record cut short can leave its ID and alleles unset.
    const auto text = [](const char* field) { return std::string_view(field ? field : ""); };
    const std::string_view first = rec_->n_allele > 0 ? text(rec_->d.allele[0]) : "";
    const std::string_view alt = rec_->n_allele > 1 ? text(rec_->d.allele[1]) : "";
    const std::vector<std::string_view> more = rec_->n_allele > 2 ? other_alts(*rec_) : std::vector<std::string_view>();
    const site_key key{text(rec_->d.id), last_chrom_, position, first, alt == "." ? "" : alt, more};
    auto site = selection_.wanted(key);
    if (site && !selection_.has_room(sites.size())) {
      ++beyond_;
      return std::nullopt;
    }
    return site;
  }

  // Closes the records at one CHROM:POS: wanted sites with sister records are looked at again.
  void end_group() {
    if (group_records_ > 1 && !group_.sites.empty()) sisters_.push_back(group_);
    group_ = sister_group{};
    group_records_ = 0;
  }

  // The header lines htslib added for what the records use but the header lacks (a chromosome, a
  // FORMAT or INFO tag), gathered for one warning each kind.
  void note_added_lines(const bcf_hdr_t* header) {
    for (int k = base_records_; k < header->nhrec; ++k) {
      const bcf_hrec_t* line = header->hrec[k];
      const char* kind = line->type == BCF_HL_CTG ? "##contig" : line->type == BCF_HL_FMT ? "##FORMAT"
                         : line->type == BCF_HL_INFO ? "##INFO" : nullptr;
      const int id = bcf_hrec_find_key(const_cast<bcf_hrec_t*>(line), "ID");
      if (!kind || id < 0) continue;
      const std::string name = line->vals[id];
      auto found = std::find_if(added_.begin(), added_.end(), [&](const auto& entry) { return entry.first == kind; });
      if (found == added_.end()) {
        added_.emplace_back(kind, name);
      } else if ((", " + found->second + ",").find(", " + name + ",") == std::string::npos) {
        found->second += ", " + name;
      }
    }
  }

  // The regions the summary states for chrX: of the build given, else of the build the header's
  // chrX length tells; "" when no chrX site was read.
  std::string x_regions() const {
    const bool on_x = std::any_of(seen_chromosomes_.begin(), seen_chromosomes_.end(),
                                  [](const std::string& chrom) { return chromosome_key(chrom) == "X"; });
    if (!on_x) return {};
    int build = reading_.build;
    std::string source = "--build";
    if (build == 0)
      for (const std::string& chrom : chromosomes()) {
        if (chromosome_key(chrom) != "X") continue;
        const int rid = bcf_hdr_name2id(hdr_.get(), chrom.c_str());
        // A contig's length is the first of its header values.
        if (rid >= 0) build = build_of_x_length(static_cast<std::int64_t>(hdr_->id[BCF_DT_CTG][rid].val->info[0]));
        source = "the header's chrX length";
      }
    return build == 0 ? std::string() : x_regions_text(build) + " (" + source + ")";
  }

  // The header's sequence names, then those only met in the records.
  std::vector<std::string> chromosomes() const {
    int n = 0;
    std::unique_ptr<const char*, released_by<std::free>> names(bcf_hdr_seqnames(hdr_.get(), &n));
    std::vector<std::string> all;
    for (int k = 0; k < n; ++k) all.emplace_back(names.get()[k]);
    for (const std::string& chrom : seen_chromosomes_)
      if (std::find(all.begin(), all.end(), chrom) == all.end()) all.push_back(chrom);
    return all;
  }

  // The file's own name of a chromosome given as chr10 or 10.
  std::string file_chromosome(const std::string& chrom) const {
    for (const std::string& name : chromosomes())
      if (chromosome_key(name) == chromosome_key(chrom)) return name;
    return chrom;
  }

  // Keeps the wanted record just read, with its genotypes: as it is, at the ALT its name chose, or
  // for a batch's patients one site per ALT.
  void take(const wanted_site& wanted, std::vector<cohort_site>& sites) {
    if (bcf_unpack(rec_.get(), BCF_UN_STR) < 0 ||
        rec_->n_sample != static_cast<std::uint32_t>(bcf_hdr_nsamples(hdr_.get())))
      broken(htslib_reason(rec_->errcode));
    if (rec_->n_allele < 1 || !rec_->d.allele[0] ||
        std::any_of(rec_->d.allele + 1, rec_->d.allele + rec_->n_allele, [](const char* a) { return !a; }))
      broken("a record without its alleles");
    // The sites of the record: its name and the allele number that becomes the second allele.
    std::vector<wanted_site> taken;
    if (rec_->n_allele <= 2) {
      taken.push_back({wanted.name, rec_->n_allele - 1});
    } else if (wanted.alt >= 0) {
      const std::vector<std::string_view> more = other_alts(*rec_);
      const std::string_view first(rec_->d.allele[0]), alt(rec_->d.allele[1]);
      taken = selection_.chosen_alts({rec_->d.id, last_chrom_, rec_->pos + 1, first, alt, more});
      for (wanted_site& site : taken) ++site.alt;
    } else if (selection_.splits_records()) {
      for (int a = 1; a < rec_->n_allele; ++a) taken.push_back({wanted.name, a});
    } else {
      throw import_error(import_fault::multi_allelic, path_, std::to_string(rec_->n_allele), 0, wanted.name);
    }
    for (const auto& [name, alt] : taken) {
      cohort_site site;
      site.name = name;
      site.chrom = last_chrom_;
      site.position = rec_->pos + 1;
      site.chrom_rank = rec_->rid;
      site.first_allele = rec_->d.allele[0];
      if (alt > 0 && std::strcmp(rec_->d.allele[alt], ".") != 0) site.second_allele = rec_->d.allele[alt];
      decode_genotypes(site, site.second_allele.empty() ? 0 : alt);
      group_.sites.emplace_back(sites.size(), ordinal_);
      selection_.keep(path_, std::move(site), sites);
    }
  }

  // The codes of the record just read with allele `alt` as the second (0: a one-allele site).
  void decode_genotypes(cohort_site& site, int alt) {
    const int n = bcf_hdr_nsamples(hdr_.get());
    const int values = bcf_get_genotypes(hdr_.get(), rec_.get(), &gt_, &gt_size_);
    site.codes.assign(static_cast<std::size_t>(n), 3);
    if (values <= 0 || n == 0) return decode_dosages(site);
    const int ploidy = values / n;
    for (int s = 0; s < n; ++s) {
      const auto sample = static_cast<std::size_t>(s);
      const std::int32_t* call = gt_ + static_cast<std::ptrdiff_t>(s) * ploidy;
      int called = 0;
      while (called < ploidy && call[called] != bcf_int32_vector_end) ++called;
      // A lone "." is a missing call, not a haploid one.
      if (called == 1 && bcf_gt_is_missing(call[0])) continue;
      if (called == 1) {
        site.flag(sample, call_flag::haploid);
        continue;
      }
      if (called != diploid)
        throw import_error(import_fault::not_diploid, path_, std::to_string(called), 0, site.name, hdr_->samples[s]);
      if (bcf_gt_is_missing(call[0]) || bcf_gt_is_missing(call[1])) continue;
      const int a = bcf_gt_allele(call[0]);
      const int b = bcf_gt_allele(call[1]);
      if (a < 0 || b < 0 || a >= rec_->n_allele || b >= rec_->n_allele || (alt == 0 && (a > 0 || b > 0)))
        throw import_error(import_fault::bad_allele, path_, std::to_string(std::max(a, b)), 0, site.name,
                           hdr_->samples[s]);
      if ((a != 0 && a != alt) || (b != 0 && b != alt)) site.flag(sample, call_flag::other_allele);
      else site.codes[sample] = static_cast<std::uint8_t>(alt > 0 ? (a == alt) + (b == alt) : 0);
    }
  }

  // Calls made of imputed dosages, GP where the record has it, else DS, with the hard-call
  // threshold; without the threshold (or without either field) the site is refused.
  void decode_dosages(cohort_site& site) {
    const int n = bcf_hdr_nsamples(hdr_.get());
    const bool has_gp = bcf_get_fmt(hdr_.get(), rec_.get(), "GP") != nullptr;
    const bool has_ds = bcf_get_fmt(hdr_.get(), rec_.get(), "DS") != nullptr;
    if (n == 0 || (!has_gp && !has_ds) || !reading_.hard_call_threshold)
      throw import_error(import_fault::no_genotypes, path_, n > 0 && (has_gp || has_ds) ? "dosages" : "", 0,
                         site.name);
    if (rec_->n_allele > 2)
      throw import_error(import_fault::multi_allelic, path_, std::to_string(rec_->n_allele), 0, site.name);
    const int values = bcf_get_format_float(hdr_.get(), rec_.get(), has_gp ? "GP" : "DS", &dosages_, &dosages_size_);
    if (values < n) broken("a GP or DS field without a value per sample");
    const int per_sample = values / n;
    for (int s = 0; s < n; ++s) {
      const auto sample = static_cast<std::size_t>(s);
      const float* v = dosages_ + static_cast<std::ptrdiff_t>(s) * per_sample;
      int given = 0;
      while (given < per_sample && !bcf_float_is_vector_end(v[given])) ++given;
      if (std::any_of(v, v + given, [](float x) { return bcf_float_is_missing(x); }) || given == 0) continue;
      if (has_gp && given == diploid) {  // two probabilities: a haploid call
        site.flag(sample, call_flag::haploid);
        continue;
      }
      const double dosage = has_gp ? (given == 3 ? double{v[1]} + 2.0 * double{v[2]} : -1.0) : double{v[0]};
      site.codes[sample] = hard_call(dosage, *reading_.hard_call_threshold);
    }
  }

  // A sample carrying, in a sister record at a wanted site's CHROM:POS, an allele that the site
  // does not have is coded unknown there: split from one multi-allelic site, its 0 at the site
  // only says it lacks that ALT. Reads the file again for those positions.
  void blank_sister_carriers(std::vector<cohort_site>& sites) {
    if (sisters_.empty()) return;
    std::unique_ptr<htsFile, released_by<hts_close>> fp(hts_open(path_.c_str(), "r"));
    std::unique_ptr<bcf_hdr_t, released_by<bcf_hdr_destroy>> hdr(fp ? bcf_hdr_read(fp.get()) : nullptr);
    if (!hdr) throw import_error(import_fault::malformed, path_, "the file cannot be read a second time");
    std::unique_ptr<bcf1_t, released_by<bcf_destroy>> rec(bcf_init());
    const bool text = hts_get_format(fp.get())->format == vcf;
    line_buffer buffer;
    kstring_t& line = buffer.text;
    std::string chrom;
    std::int64_t position = -1;
    int ordinal = 0;
    for (;;) {
      check_stop(stop_);
      std::string_view here_chrom;
      std::int64_t here = 0;
      if (text) {
        if (hts_getline(fp.get(), '\n', &line) < 0) break;
        const std::string_view row(line.s, line.l);
        const std::size_t tab = row.find('\t'), tab2 = row.find('\t', tab + 1);
        if (tab == std::string_view::npos || tab2 == std::string_view::npos) continue;
        here_chrom = row.substr(0, tab);
        std::from_chars(row.data() + tab + 1, row.data() + tab2, here);
      } else {
        if (bcf_read(fp.get(), hdr.get(), rec.get()) < 0) break;
        here_chrom = bcf_seqname_safe(hdr.get(), rec.get());
        here = rec->pos + 1;
      }
      if (here_chrom != chrom || here != position) {
        chrom = here_chrom;
        position = here;
        ordinal = 0;
      } else {
        ++ordinal;
      }
      const auto group = std::find_if(sisters_.begin(), sisters_.end(), [&](const sister_group& g) {
        return g.chrom == chrom && g.position == position;
      });
      if (group == sisters_.end()) continue;
      if ((text && vcf_parse(&line, hdr.get(), rec.get()) < 0) || bcf_unpack(rec.get(), BCF_UN_STR) < 0) continue;
      for (const auto& [index, site_ordinal] : group->sites)
        if (site_ordinal != ordinal) blank_carriers(hdr.get(), *rec, sites[index]);
    }
  }

  // Codes unknown at `site` the samples that carry an allele of `sister` the site does not have.
  void blank_carriers(const bcf_hdr_t* header, bcf1_t& sister, cohort_site& site) {
    const int n = bcf_hdr_nsamples(header);
    const int values = bcf_get_genotypes(header, &sister, &gt_, &gt_size_);
    if (values <= 0 || n == 0) return;
    const int ploidy = values / n;
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < ploidy; ++k) {
        const std::int32_t allele = gt_[static_cast<std::ptrdiff_t>(s) * ploidy + k];
        if (allele == bcf_int32_vector_end || bcf_gt_is_missing(allele)) continue;
        const int a = bcf_gt_allele(allele);
        if (a <= 0 || a >= sister.n_allele || !sister.d.allele[a]) continue;
        const std::string_view carried = sister.d.allele[a];
        if (carried != site.first_allele && carried != site.second_allele && site.codes[static_cast<std::size_t>(s)] != 3)
          site.flag(static_cast<std::size_t>(s), call_flag::other_allele);
      }
  }

  const std::string& path_;
  const site_selection& selection_;
  const call_reading& reading_;
  const stop_request* stop_;
  std::unique_ptr<htsFile, released_by<hts_close>> fp_;
  std::unique_ptr<bcf_hdr_t, released_by<bcf_hdr_destroy>> hdr_;
  std::unique_ptr<bcf1_t, released_by<bcf_destroy>> rec_;
  std::string last_chrom_, last_site_;
  std::vector<std::string> seen_chromosomes_;
  std::size_t beyond_ = 0;  // wanted sites beyond the room, only counted
  std::int32_t* gt_ = nullptr;  // grown by bcf_get_genotypes with realloc
  int gt_size_ = 0;
  float* dosages_ = nullptr;  // grown by bcf_get_format_float
  int dosages_size_ = 0;
  sister_group group_;          // the records at the current CHROM:POS
  int group_records_ = 0, ordinal_ = 0;
  std::vector<sister_group> sisters_;
  int base_records_ = 0;  // header lines before the records were read
  std::vector<std::pair<std::string, std::string>> added_;  // kind, names
};

}  // namespace

cohort_genotypes read_vcf_cohort(const std::string& path, const site_selection& selection,
                                 const call_reading& reading, const stop_request* stop) {
  hts_set_log_level(HTS_LOG_OFF);  // the command line and the window word every failure themselves
  vcf_reader reader(path, selection, reading, stop);
  return reader.read();
}

}  // namespace velmora
