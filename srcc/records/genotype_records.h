// The loaded population of one calculation: loci with their allele names, and every subject with
// a name, a phenotype and one genotype code per locus. Subject slot 0 holds the keyed-in
// individual (phenotype -1); slots 1.. are the data file's subjects in file order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Genotype code of one subject at one locus: 0 homozygous Allele_Name[0], 1 heterozygous,
// 2 homozygous Allele_Name[1], 3 unknown.
struct locus_code {
  std::uint8_t allele_code = 0;
};
inline constexpr std::uint8_t heterozygous_code = 1;
inline constexpr std::uint8_t unknown_code = 3;

struct locus_data {
  // [0] the allele named first on the locus line, [1] the second; a one-allele locus holds its
  // allele in both. Names are kept whole (the file format asks for at most 3 characters).
  std::array<std::string, 2> Allele_Name;
  std::int32_t number_of_allele = 0;  // 1 or 2
};

struct subject_genotype {
  std::span<locus_code> Locus;  // this subject's row of the code block
  std::int32_t phenotype = 0;   // 1 affected, 0 unaffected, -1 keyed-in; others kept as read
  std::string Name;             // kept whole ("Keyin_genotype" for slot 0)
  std::int32_t pack_index = 0;  // written by calc_pre
};

// Most loci a run can take: haplotypes are bit patterns of one bit per locus, and a genotype key
// packs 2 bits per locus into 32.
inline constexpr int max_loci = 16;

inline constexpr std::string_view keyin_genotype_name = "Keyin_genotype";
inline constexpr std::int32_t keyin_phenotype = -1;

// Owns the locus list, the subject list and one block of Number_of_Subjects x Number_of_Loci
// codes whose row s is Subjects[s].Locus. Not copyable (the rows point into the block); movable.
class genotype_data {
 public:
  std::int32_t Number_of_Loci = 0;
  std::int32_t Number_of_Subjects = 0;  // subjects of the file plus one (slot 0)
  std::vector<locus_data> Locus_List;
  std::vector<subject_genotype> Subjects;

  genotype_data() = default;
  genotype_data(const genotype_data&) = delete;
  genotype_data& operator=(const genotype_data&) = delete;
  genotype_data(genotype_data&&) = default;
  genotype_data& operator=(genotype_data&&) = default;

  // Sizes all three arrays for `loci` loci and `subjects` subject slots (slot 0 included), sets
  // both counts, zeroes every code and points every subject's Locus at its row.
  void allocate(std::int32_t loci, std::int32_t subjects);

  // Fills slot 0 with the keyed-in genotype: phenotype -1, name "Keyin_genotype", the codes.
  void set_keyin_genotype(std::span<const std::uint8_t> codes);

  std::span<const locus_code> code_block() const { return codes_; }

 private:
  std::vector<locus_code> codes_;
};

}  // namespace velmora
