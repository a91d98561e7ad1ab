#include "cohort/vcf_cohort.h"

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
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

// Ploidy 2 is what a genotype code describes; anything else is refused by name.
constexpr int diploid = 2;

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
  vcf_reader(const std::string& path, const site_selection& selection) : path_(path), selection_(selection) {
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
  ~vcf_reader() { std::free(gt_); }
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
    const auto regions = selection_.index_regions();
    if (!regions || !fetch(*regions, cohort.sites)) stream(cohort.sites);
    selection_.finish(path_, cohort.sites, beyond_, chromosomes());
    return cohort;
  }

 private:
  // Reads every record; false at the end of the file.
  void stream(std::vector<cohort_site>& sites) {
    if (hts_get_format(fp_.get())->format == vcf) return stream_text(sites);
    for (;;) {
      const int status = bcf_read(fp_.get(), hdr_.get(), rec_.get());
      if (status == -1) return;
      if (status < -1 || rec_->errcode) broken();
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
      if (line.l == 0) continue;
      // Every line holds the fixed columns and one per sample: a cut line is found here too.
      if (samples > 0 && std::count(line.s, line.s + line.l, '\t') != fixed_columns + samples - 1)
        broken();
      copy.l = 0;
      kputsn(line.s, line.l, &copy);  // vcf_parse may cut the text it parses
      if (vcf_parse(&copy, no_samples.get(), rec_.get()) < 0 || rec_->errcode || bcf_unpack(rec_.get(), BCF_UN_STR) < 0)
        broken();
      const auto name = wanted_record(no_samples.get(), sites);
      if (!name) continue;
      if (vcf_parse(&line, hdr_.get(), rec_.get()) < 0 || rec_->errcode) broken();
      take(*name, sites);
    }
    if (status < -1) broken();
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
      for (;;) {
        const int status = is_bcf ? bcf_itr_next(fp_.get(), itr.get(), rec_.get())
                                  : tbx_itr_next(fp_.get(), tbx.get(), itr.get(), &line);
        if (status == -1) break;
        if (status < -1 || (!is_bcf && vcf_parse1(&line, hdr_.get(), rec_.get()) < 0) || rec_->errcode)
          broken();
        consider(sites);
      }
    }
    return true;
  }

  [[noreturn]] void broken() const {
    throw import_error(import_fault::malformed, path_,
                       last_site_.empty() ? "a broken record before the first site"
                                          : "a broken or truncated record after site " + last_site_);
  }

  void consider(std::vector<cohort_site>& sites) {
    if (bcf_unpack(rec_.get(), BCF_UN_STR) < 0) broken();
    if (const auto name = wanted_record(hdr_.get(), sites)) take(*name, sites);
  }

  // The name of the record just read (its strings unpacked) when the selection wants it and there
  // is room for it; a wanted site beyond the room is only counted. Notes the record as the last
  // site read.
  std::optional<std::string> wanted_record(const bcf_hdr_t* header, const std::vector<cohort_site>& sites) {
    const char* chrom = bcf_seqname_safe(header, rec_.get());
    if (last_chrom_ != chrom) {
      last_chrom_ = chrom;
      if (std::find(seen_chromosomes_.begin(), seen_chromosomes_.end(), last_chrom_) == seen_chromosomes_.end())
        seen_chromosomes_.push_back(last_chrom_);
    }
    last_site_ = last_chrom_ + ":" + std::to_string(rec_->pos + 1);
    // A record cut short can leave its ID and alleles unset.
    const auto text = [](const char* field) { return std::string_view(field ? field : ""); };
    const std::string_view first = rec_->n_allele > 0 ? text(rec_->d.allele[0]) : "";
    const std::string_view alt = rec_->n_allele > 1 ? text(rec_->d.allele[1]) : "";
    const site_key key{text(rec_->d.id), last_chrom_, rec_->pos + 1, first, alt == "." ? "" : alt};
    auto name = selection_.wanted(key);
    if (name && !selection_.has_room(sites.size())) {
      ++beyond_;
      return std::nullopt;
    }
    return name;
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

  // Keeps the wanted record just read, with its genotypes.
  void take(const std::string& name, std::vector<cohort_site>& sites) {
    if (bcf_unpack(rec_.get(), BCF_UN_STR) < 0 ||
        rec_->n_sample != static_cast<std::uint32_t>(bcf_hdr_nsamples(hdr_.get())))
      broken();
    const std::string& chrom = last_chrom_;
    const std::int64_t position = rec_->pos + 1;
    if (rec_->n_allele > 2)
      throw import_error(import_fault::multi_allelic, path_, std::to_string(rec_->n_allele), 0, name);
    if (rec_->n_allele < 1 || !rec_->d.allele[0] || (rec_->n_allele == 2 && !rec_->d.allele[1])) broken();
    cohort_site site;
    site.name = name;
    site.chrom = chrom;
    site.position = position;
    site.chrom_rank = rec_->rid;
    site.first_allele = rec_->d.allele[0];
    if (rec_->n_allele == 2 && std::strcmp(rec_->d.allele[1], ".") != 0)
      site.second_allele = rec_->d.allele[1];
    decode_genotypes(site);
    selection_.keep(path_, std::move(site), sites);
  }

  void decode_genotypes(cohort_site& site) {
    const int n = bcf_hdr_nsamples(hdr_.get());
    const int values = bcf_get_genotypes(hdr_.get(), rec_.get(), &gt_, &gt_size_);
    if (values <= 0 || n == 0) throw import_error(import_fault::no_genotypes, path_, {}, 0, site.name);
    const int ploidy = values / n;
    const int alleles = site.second_allele.empty() ? 1 : 2;
    site.codes.resize(static_cast<std::size_t>(n));
    for (int s = 0; s < n; ++s) {
      const std::int32_t* call = gt_ + static_cast<std::ptrdiff_t>(s) * ploidy;
      int called = 0;
      while (called < ploidy && call[called] != bcf_int32_vector_end) ++called;
      // A lone "." is a missing call, not a haploid one.
      if (called == 1 && bcf_gt_is_missing(call[0])) {
        site.codes[static_cast<std::size_t>(s)] = 3;
        continue;
      }
      if (called != diploid)
        throw import_error(import_fault::not_diploid, path_, std::to_string(called), 0, site.name, hdr_->samples[s]);
      if (bcf_gt_is_missing(call[0]) || bcf_gt_is_missing(call[1])) {
        site.codes[static_cast<std::size_t>(s)] = 3;
        continue;
      }
      const int a = bcf_gt_allele(call[0]);
      const int b = bcf_gt_allele(call[1]);
      if (a < 0 || b < 0 || a >= alleles || b >= alleles)
        throw import_error(import_fault::bad_allele, path_, std::to_string(std::max(a, b)), 0, site.name,
                           hdr_->samples[s]);
      site.codes[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(a + b);
    }
  }

  const std::string& path_;
  const site_selection& selection_;
  std::unique_ptr<htsFile, released_by<hts_close>> fp_;
  std::unique_ptr<bcf_hdr_t, released_by<bcf_hdr_destroy>> hdr_;
  std::unique_ptr<bcf1_t, released_by<bcf_destroy>> rec_;
  std::string last_chrom_, last_site_;
  std::vector<std::string> seen_chromosomes_;
  std::size_t beyond_ = 0;  // wanted sites beyond the room, only counted
  std::int32_t* gt_ = nullptr;  // grown by bcf_get_genotypes with realloc
  int gt_size_ = 0;
};

}  // namespace

cohort_genotypes read_vcf_cohort(const std::string& path, const site_selection& selection) {
  hts_set_log_level(HTS_LOG_OFF);  // the command line and the window word every failure themselves
  vcf_reader reader(path, selection);
  return reader.read();
}

}  // namespace velmora
