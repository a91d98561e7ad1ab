/*
 * Turns user-chosen names into file name stems that are distinct and free of path and control
 * bytes, then into per-row sample file names and report paths. safe_file_stems keeps the lowered
 * stems it has already given across the loop, so each name is checked against every earlier one.
 * sample_file_names feeds it sample IDs with bad rows blanked, and report_file_names adds the
 * block subfolder.
 */
#include "text_file_names.h"

#include <set>
#include <string_view>

#include "base/c_format.h"

using namespace velmora;

namespace {

constexpr std::size_t max_file_stem = 200;  // bytes; leaves room for "~N.txt" under 255

bool is_unsafe_file_byte(unsigned char c) {
  // This also catches DEL (0x7F) along with the bytes below 0x20.
  return c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::vector<std::string> safe_file_stems(const std::vector<std::string>& names) {
  std::vector<std::string> stems(names.size());
  std::set<std::string> taken;  // ASCII-lowered, so names stay distinct on case-blind systems
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    std::string stem;
    for (const char c : names[i]) stem += is_unsafe_file_byte(static_cast<unsigned char>(c)) ? '_' : c;
    // A leading dot would hide the file, and "." or ".." would name a folder; ".." becomes "_.".
    if (stem.front() == '.') stem.front() = '_';
    if (stem.size() > max_file_stem) {
      std::size_t cut = max_file_stem;
      while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
      stem.resize(cut);
    }
    std::string unique = stem;
    // The suffix goes on the cut stem. With "Ann" already taken, "ANN" becomes "ANN~2", and a
    // third "ann" becomes "ann~3".
    for (int n = 2; taken.contains(ascii_lower(unique)); ++n) unique = c_format("%s~%d", stem.c_str(), n);
    taken.insert(ascii_lower(unique));
    stems[i] = std::move(unique);
  }
  return stems;
}

std::vector<std::string> sample_file_names(const batch_sheet& sheet, const std::string& extension) {
  std::vector<std::string> ids(sheet.rows.size());
  for (std::size_t r = 0; r < sheet.rows.size(); ++r)
    if (sheet.rows[r].fault == row_fault::none) ids[r] = sheet.rows[r].sample_id;
  std::vector<std::string> names = safe_file_stems(ids);
  for (std::string& name : names)
    if (!name.empty()) name += extension;
  return names;
}

std::vector<std::string> report_file_names(const batch_sheet& sheet) {
  std::vector<std::string> names = sample_file_names(sheet, ".pdf");
  if (sheet.rows.size() > reports_per_folder)
    for (std::size_t r = 0; r < names.size(); ++r)
      if (!names[r].empty()) names[r] = c_format("%05zu/", r / reports_per_folder + 1) + names[r];
  return names;
}
