/*
 * Reads input files line by line in text mode. It either streams through a 64 KiB buffer from a
 * descriptor or reads a whole image already in memory. read() scans whatever data_ points at and
 * calls fill() only for a descriptor, because an image starts with eof_ set. open_regular_file
 * guards both file entry points, so folders, devices and FIFOs are refused before any byte is
 * read.
 */
#include "text/text_lines.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/faults.h"

namespace velmora {

namespace {

// Opens `path` for reading if it is a regular file; sets `size`. Throws input_error(cannot_open).
int open_regular_file(const std::string& path, std::uint64_t& size) {
  // O_NONBLOCK so that a FIFO cannot hang the open; only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw input_error(input_fault::cannot_open, path, 0, std::strerror(errno));
  struct stat st {};
  int failure = 0;
  // The chain ends by clearing the file status flags, which removes the O_NONBLOCK of the open so
  // that reads block as usual.
  if (::fstat(fd, &st) != 0) failure = errno;
  else if (S_ISDIR(st.st_mode)) failure = EISDIR;
  else if (!S_ISREG(st.st_mode)) failure = EINVAL;
  else if (::fcntl(fd, F_SETFL, 0) != 0) failure = errno;
  if (failure != 0) {
    ::close(fd);
    throw input_error(input_fault::cannot_open, path, 0,
                      failure == EINVAL ? "not a regular file" : std::strerror(failure));
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

}  // namespace

text_file_image::text_file_image(const std::string& path) : path_(path) {
  std::uint64_t size = 0;
  const int fd = open_regular_file(path, size);
  // The fstat size is only a hint. Reading goes on until read returns 0, so a file that changes
  // meanwhile is read as it then is.
  bytes_.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failure = errno;
      ::close(fd);
      throw input_error(input_fault::cannot_open, path, 0, std::strerror(failure));
    }
    if (n == 0) break;
    bytes_.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
}

text_line_reader::text_line_reader(const std::string& path, std::size_t keep)
    : path_(path), keep_(keep), buffer_(std::make_unique<char[]>(buffer_size)) {
  fd_ = open_regular_file(path, file_size_);
  // pos_ and end_ start at 0, so the first read() calls fill().
  data_ = buffer_.get();
}

text_line_reader::text_line_reader(const text_file_image& image, std::size_t keep)
    : path_(image.path()),
      keep_(keep),
      file_size_(image.bytes().size()),
      data_(image.bytes().data()),
      end_(image.bytes().size()),
      eof_(true) {}

text_line_reader::~text_line_reader() {
  if (fd_ >= 0) ::close(fd_);
}

bool text_line_reader::fill() {
  if (eof_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get(), buffer_size);
    if (n < 0 && errno == EINTR) continue;
    // The number given is that of the line being read.
    if (n < 0) throw input_error(input_fault::cannot_open, path_, lines_read_ + 1, std::strerror(errno));
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (n == 0) eof_ = true;
    return n > 0;
  }
}

bool text_line_reader::read(text_line& line) {
  // A file ending in an LF stops here after its last line, so no empty line follows it; an empty
  // file gives no lines.
  if (pos_ == end_ && !fill()) return false;
  line.text.clear();
  line.length = 0;
  line.had_lf = false;
  line.has_nul = false;
  // A CR is held back until the next byte shows whether it ends the line.
  bool pending_cr = false;
  auto keep_cr = [&] {
    if (line.text.size() < keep_) line.text.push_back('\r');
    ++line.length;
  };
  auto take = [&](const char* p, std::size_t n) {
    if (n == 0) return;
    if (pending_cr) keep_cr();
    // Only a CR as a piece's last byte is held back; one inside the piece is an ordinary byte.
    // When more content follows, the held CR is kept. If a chunk ends with the CR and the next
    // begins with the LF, the empty piece returns early and the CR is dropped.
    pending_cr = p[n - 1] == '\r';
    if (pending_cr) --n;
    // NUL is looked for in the whole piece, including the part beyond keep_.
    if (std::memchr(p, '\0', n) != nullptr) line.has_nul = true;
    if (line.text.size() < keep_) line.text.append(p, std::min(n, keep_ - line.text.size()));
    line.length += n;
  };
  for (;;) {
    const char* start = data_ + pos_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    if (lf != nullptr) {
      take(start, static_cast<std::size_t>(lf - start));
      pos_ += static_cast<std::size_t>(lf - start) + 1;
      line.had_lf = true;
      break;
    }
    take(start, end_ - pos_);
    pos_ = end_;
    if (!fill()) {
      if (pending_cr) keep_cr();  // a CR that ends the file without a line feed stays
      break;
    }
  }
  // Capped so the count cannot overflow.
  if (lines_read_ < INT_MAX) ++lines_read_;
  line.number = lines_read_;
  return true;
}

}  // namespace velmora
