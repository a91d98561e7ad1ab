/*
 * Replaces files so that a target holds either its old content or the new. The bytes go to a
 * uniquely named temporary in the target's folder and reach the disk; only then are they renamed
 * over the target. staged_files keeps its temporaries until commit() and removes those left when
 * it is destroyed, and write_file_atomically is one add and one commit. write_files_atomically
 * takes the same steps in three passes over all files (write, one sync per folder, rename) and
 * reports failures per file instead of throwing.
 */
#include "text/text_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failures.h"

namespace velmora {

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
  // Examples: "out/a.txt" gives "out", "/a.txt" gives "/", "a.txt" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes would loop for ever, so it is reported as ENOSPC.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A new file next to `target` with a name nobody uses, created with 0666 less the umask like any
// file fopen makes. Returns its descriptor, or -1 with errno set.
int create_temporary(const std::string& target, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder_of(target) + "/.velmora-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is retried, with the next counter value, up to 100 times. The
    // atomic counter keeps threads of one process from building the same name.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The file a name stands for: a symbolic link is followed, so the link itself stays in place.
std::string resolved(const std::string& path) {
  struct stat link {};
  // A path that is not a link, or one that cannot be resolved, is used as given.
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target(real);
  std::free(real);
  return target;
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view bytes) {
  staged_files file;
  file.add(path, bytes);
  file.commit();
}

std::vector<std::string> write_files_atomically(
    const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> reasons(files.size()), temps(files.size()), targets(files.size());
  const auto fail = [&](std::size_t i, int error) {
    if (!temps[i].empty()) ::unlink(temps[i].c_str());
    temps[i].clear();
    reasons[i] = std::strerror(error);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [path, bytes] = files[i];
    targets[i] = resolved(path);
    struct stat existing {};
    if (path.empty() || (::stat(targets[i].c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))) {
      try {  // no name, a folder, a device: as a single file
        write_file_atomically(path, bytes);
      } catch (const output_error& e) {
        reasons[i] = e.reason();
      }
      continue;
    }
    const int fd = create_temporary(targets[i], temps[i]);
    if (fd < 0) {
      const int error = errno;
      // This call never created the name, so it is cleared before fail() could unlink a file that
      // belongs to someone else.
      temps[i].clear();
      fail(i, error);
      continue;
    }
    int failure = write_all(fd, bytes);
    if (::close(fd) != 0 && failure == 0) failure = errno;
    // No fsync per file here; the syncfs below covers them all.
    if (failure != 0) fail(i, failure);
  }
  // One sync per folder (in practice one) of the file system that holds its temporaries.
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!temps[i].empty() && std::find(folders.begin(), folders.end(), folder_of(targets[i])) == folders.end())
      folders.push_back(folder_of(targets[i]));
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int failure = fd < 0 ? errno : ::syncfs(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    // A failed sync fails every file in that folder and removes its temporary, since none of them
    // is known to be on disk.
    if (failure != 0)
      for (std::size_t i = 0; i < files.size(); ++i)
        if (!temps[i].empty() && folder_of(targets[i]) == folder) fail(i, failure);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (temps[i].empty()) continue;
    // Renames follow the sync, so a target is only replaced by content already on disk; on failure
    // fail() unlinks the temporary.
    if (std::rename(temps[i].c_str(), targets[i].c_str()) != 0) fail(i, errno);
    temps[i].clear();
  }
  return reasons;
}

staged_files::~staged_files() {
  for (const staged& file : files_)
    if (!file.temp.empty()) ::unlink(file.temp.c_str());
}

void staged_files::add(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw output_error(path, "no file name");
  staged file{path, resolved(path), {}, {}};
  struct stat existing {};
  if (::stat(file.target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) throw output_error(path, std::strerror(EISDIR));
    // A device or a pipe (/dev/null, a FIFO) is written in place: a rename would replace it.
    file.bytes = bytes;
    files_.push_back(std::move(file));
    return;
  }
  const int fd = create_temporary(file.target, file.temp);
  if (fd < 0) throw output_error(path, std::strerror(errno));
  int failure = write_all(fd, bytes);
  // Each temporary is flushed here on its own, so commit() only has to rename.
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(file.temp.c_str());
    throw output_error(path, std::strerror(failure));
  }
  files_.push_back(std::move(file));
}

void staged_files::commit() {
  for (staged& file : files_) {
    int failure = 0;
    if (file.temp.empty()) {
      // No O_CREAT or O_TRUNC: the device or pipe must still exist and is opened as it is.
      const int fd = ::open(file.target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) throw output_error(file.path, std::strerror(errno));
      failure = write_all(fd, file.bytes);
      if (::close(fd) != 0 && failure == 0) failure = errno;
    } else if (std::rename(file.temp.c_str(), file.target.c_str()) != 0) {
      failure = errno;
    } else {
      // Cleared so the destructor does not unlink the name, which now belongs to the target.
      file.temp.clear();
    }
    // A throw leaves the earlier files already replaced; the destructor removes the temporaries of
    // this file and the later ones.
    if (failure != 0) throw output_error(file.path, std::strerror(failure));
  }
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace velmora
