// Reading a text file line by line as the system's text mode does: a line ends at a line feed,
// a carriage return directly before the line feed is dropped (a lone one stays), and the last
// line may lack its line feed. Shared by every reader of the input side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace velmora {

struct text_line {
  std::string text;         // the content, without its line feed and the CR before it
  std::size_t length = 0;   // length of the content; more than text.size() when it was cut
  bool had_lf = false;      // false only for a last line without a line feed
  bool has_nul = false;     // the content holds a NUL byte
  int number = 0;           // 1-based physical line number
};

// The line as a text-mode read gives it: with its line feed when it had one. Split this, not
// `text`: a TAB before the line feed makes an empty last field only when the line feed is there.
inline std::string as_read(const text_line& line) { return line.had_lf ? line.text + '\n' : line.text; }

// A whole file read into memory at once, so that several readers can take its lines without
// opening it again.
class text_file_image {
 public:
  // Reads `path` whole; throws input_error(cannot_open) as text_line_reader's constructor does,
  // and when reading fails.
  explicit text_file_image(const std::string& path);
  // Bytes made in memory, read as the file `path` would be; nothing is opened.
  text_file_image(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}

  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string path_;
  std::string bytes_;
};

class text_line_reader {
 public:
  static constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

  // Opens `path` for reading. A folder, a device, a missing or unreadable path gives
  // input_error(cannot_open) with the system's reason in the detail. Lines longer than `keep`
  // bytes keep only their first `keep` bytes in text (length still tells the whole length), so a
  // caller with a line limit never holds more than that.
  explicit text_line_reader(const std::string& path, std::size_t keep = unlimited);
  // Reads the lines of `image`, which must outlive the reader; never fails.
  explicit text_line_reader(const text_file_image& image, std::size_t keep = unlimited);
  ~text_line_reader();
  text_line_reader(const text_line_reader&) = delete;
  text_line_reader& operator=(const text_line_reader&) = delete;

  // Reads the next line into `line`; false (line untouched) at the end of the file. Throws
  // input_error(cannot_open) when reading fails.
  bool read(text_line& line);

  const std::string& path() const { return path_; }
  std::uint64_t file_size() const { return file_size_; }  // as it was when opened
  int lines_read() const { return lines_read_; }

 private:
  bool fill();

  std::string path_;
  std::size_t keep_;
  int fd_ = -1;
  std::uint64_t file_size_ = 0;
  int lines_read_ = 0;
  static constexpr std::size_t buffer_size = 65536;
  std::unique_ptr<char[]> buffer_;  // none when reading an image
  const char* data_ = nullptr;      // the bytes at hand: the buffer or the image
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

}  // namespace velmora
