/*
 * Writes one file atomically with mkstemp: the temporary is written, fsynced, given ordinary
 * permissions and renamed over the path, and on any failure it is unlinked.
 */
#include "text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"

std::string to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw output_error(path, "no file name");
  // The same folder keeps the rename within one file system. mkstemp replaces the X's in place, so
  // temp then holds the real name.
  std::string temp = folder_of(path) + "/.velmora-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw output_error(path, std::strerror(errno));
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  int failure = 0;
  while (left > 0 && failure == 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failure = n < 0 ? errno : ENOSPC;
    else {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  // Same permissions as a file made by fopen: 0666 less the umask.
  if (failure == 0) {
    // umask can only be read by setting it, so it is set to 0 and restored at once; this is needed
    // because mkstemp creates the file with mode 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) failure = errno;
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && std::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    throw output_error(path, std::strerror(failure));
  }
}
