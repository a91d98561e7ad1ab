#include "text/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/jp_texts.h"

using namespace velmora;

namespace {

TEST(Cp932, ConverterIsAvailable) { EXPECT_NO_THROW(check_cp932_available()); }

// Every text of the system must survive cp932 -> UTF-8 -> cp932 byte for byte.
TEST(Cp932, SystemTextsRoundTrip) {
  const std::string_view texts[] = {
      jp::loci_count_line,   jp::subject_count_line,   jp::frequency_title,      jp::frequency_header,
      jp::frequency_total,   jp::penetrance_title,     jp::model_genotype,       jp::model_dominant,
      jp::model_recessive,   jp::class_line_head,      jp::carries_none,         jp::carries_one,
      jp::carries_two,       jp::carries_one_or_more,  jp::carries_one_or_fewer, jp::class_line_pad,
      jp::class_line_tail,
      jp::risk_line,         jp::breakdown_head,       jp::out_description,      jp::out_comment,
      jp::out_haplotype_header, jp::out_model_header,  jp::trace_missing_file,   jp::genotype_unknown,
      jp::print_phenotype_line, jp::print_genotype_label, jp::print_continuation, jp::print_sample_id,
      jp::print_page_number, jp::msg_no_loci_data,     jp::msg_sample_changed,   jp::msg_cleared,
      jp::msg_id_changed,    jp::msg_select_first,     jp::msg_genotype_missing, jp::caption_choice,
      jp::caption_result,    jp::caption_error,
  };
  for (std::string_view text : texts) {
    const std::string utf8 = cp932_to_utf8(text);
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << utf8;
    EXPECT_EQ(utf8_to_cp932(utf8), text) << utf8;
  }
}

struct conversion_case {
  const char* what;
  std::string_view cp932;
  std::string_view utf8;
};

// Both directions, the UTF-8 side written independently of the converter.
TEST(Cp932, KnownTextsBothWays) {
  const conversion_case cases[] = {
      {"unknown genotype", jp::genotype_unknown, "\xE4\xB8\x8D\xE6\x98\x8E"},
      {"caption error", jp::caption_error, "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"},
      {"ideographic space", "\x81\x40", "\xE3\x80\x80"},
      {"half-width kana", "\xB1\xB2\xB3\xDE", "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBE\x9E"},
      {"ascii backslash and tilde", "\\~", "\\~"},
      {"trail byte 0x5C", "\x83\x5C", "\xE3\x82\xBD"},  // katakana so
      {"NEC special", "\x87\x40", "\xE2\x91\xA0"},      // circled digit one
  };
  for (const conversion_case& c : cases) {
    EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8) << c.what;
    EXPECT_EQ(utf8_to_cp932(c.utf8), c.cp932) << c.what;
  }
}

// Characters that Linux input gives where Windows gives the code page's own character.
TEST(Cp932, LinuxFormsMapToTheCodePage) {
  const conversion_case cases[] = {
      {"wave dash U+301C", "\x81\x60", "\xE3\x80\x9C"},
      {"full-width tilde U+FF5E", "\x81\x60", "\xEF\xBD\x9E"},
      {"double vertical line U+2016", "\x81\x61", "\xE2\x80\x96"},
      {"parallel U+2225", "\x81\x61", "\xE2\x88\xA5"},
      {"minus sign U+2212", "\x81\x7C", "\xE2\x88\x92"},
      {"full-width hyphen-minus U+FF0D", "\x81\x7C", "\xEF\xBC\x8D"},
      {"cent sign U+00A2", "\x81\x91", "\xC2\xA2"},
      {"pound sign U+00A3", "\x81\x92", "\xC2\xA3"},
      {"not sign U+00AC", "\x81\xCA", "\xC2\xAC"},
      {"em dash U+2014", "\x81\x5C", "\xE2\x80\x94"},
      {"horizontal bar U+2015", "\x81\x5C", "\xE2\x80\x95"},
      {"in a text", "1\x81\x60" "3", "1\xE3\x80\x9C" "3"},
  };
  for (const conversion_case& c : cases) EXPECT_EQ(utf8_to_cp932(c.utf8), c.cp932) << c.what;
  // The way back gives what the window shows on Windows, and that converts back unchanged.
  for (const conversion_case& c : cases) {
    const std::string shown = cp932_to_utf8(c.cp932);
    EXPECT_EQ(utf8_to_cp932(shown), c.cp932) << c.what;
  }
  EXPECT_EQ(cp932_to_utf8("\x81\x60"), "\xEF\xBD\x9E");
  EXPECT_EQ(cp932_to_utf8("\x81\x7C"), "\xEF\xBC\x8D");
}

TEST(Cp932, InvalidInputIsReplacedNotDropped) {
  EXPECT_EQ(cp932_to_utf8("A\xA0" "B"), "A\xEF\xBF\xBD" "B");
  EXPECT_EQ(cp932_to_utf8("A\xFF"), "A\xEF\xBF\xBD");
  EXPECT_EQ(cp932_to_utf8("A\x81"), "A\xEF\xBF\xBD");  // lead byte cut off at the end
  EXPECT_EQ(utf8_to_cp932("A\xF0\x9F\x98\x80" "B"), "A?B");  // emoji: no code page form
  EXPECT_EQ(utf8_to_cp932("A\xFF" "B"), "A?B");                // not UTF-8
  EXPECT_EQ(utf8_to_cp932("A\xE4\xB8"), "A?");                 // cut-off sequence
  EXPECT_EQ(cp932_to_utf8(std::string_view("A\0B", 3)), std::string("A\0B", 3));
  EXPECT_EQ(cp932_to_utf8(""), "");
}

TEST(Cp932, LongTextsCrossTheWorkBuffer) {
  std::string cp932;
  for (int i = 0; i < 5000; ++i) cp932 += "\x95s\x96\xbe" "a";
  const std::string utf8 = cp932_to_utf8(cp932);
  EXPECT_EQ(utf8.size(), 5000u * 7u);
  EXPECT_EQ(utf8_to_cp932(utf8), cp932);
}

// Sheets and names come in either encoding; a cp932 text must never pass for UTF-8.
TEST(Cp932, Utf8ValidityTable) {
  struct utf8_case {
    std::string_view bytes;
    bool valid;
  };
  const utf8_case cases[] = {
      {"", true},
      {"sample_id\tP1", true},
      {"\xE6\x82\xA3\xE8\x80\x85", true},            // 患者
      {"\xF0\x9F\x98\x80", true},                    // U+1F600, four bytes
      {"\xF4\x8F\xBF\xBF", true},                    // U+10FFFF, the last value
      {"\x8A\xB3\x8E\xD2", false},                   // 患者 in code page 932
      {"\x95s\x96\xbe", false},                       // 不明 in code page 932
      {"\xC0\xAF", false},                             // overlong "/"
      {"\xE0\x80\xAF", false},                         // overlong, three bytes
      {"\xF0\x80\x80\xAF", false},                     // overlong, four bytes
      {"\xED\xA0\x80", false},                         // surrogate U+D800
      {"\xF4\x90\x80\x80", false},                     // past U+10FFFF
      {"\xE6\x82", false},                             // cut off at the end
      {"\x80", false},                                 // continuation without a lead
      {"\xFF", false},
  };
  for (const utf8_case& c : cases)
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

}  // namespace
