// Writing the system's text files: "\n" becomes CR LF (text mode), and a file is replaced
// atomically, so an existing file is never left half-written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Every "\n" of `text` as "\r\n"; nothing else changes (a lone "\r" stays as it is).
std::string to_crlf(std::string_view text);

// Writes `bytes` to a temporary file in the folder of `path`, flushes it and renames it over
// `path`. Throws output_error (the old file untouched, no temporary left behind) on any failure.
void write_file_atomically(const std::string& path, std::string_view bytes);

// Many files that do not depend on each other (the reports of a batch), each replaced atomically
// as write_file_atomically does, but brought to the disk by one sync of the file system before
// the renames instead of one per file. Returns per file an empty text, or why it was not written
// (then the file is as it was). `files` holds (path, bytes) pairs.
std::vector<std::string> write_files_atomically(
    const std::vector<std::pair<std::string, std::string>>& files);

// Several files that belong together (a data file and the control table entry that names it):
// add() writes each to its temporary file, throwing output_error as write_file_atomically does;
// commit() renames them all over their targets. A failure while adding leaves every target as it
// was; temporaries not committed are removed when the object goes.
class staged_files {
 public:
  staged_files() = default;
  staged_files(const staged_files&) = delete;
  staged_files& operator=(const staged_files&) = delete;
  ~staged_files();

  void add(const std::string& path, std::string_view bytes);
  void commit();

 private:
  struct staged {
    std::string path;         // as given, for messages
    std::string target;       // the file a link stands for
    std::string temp;         // empty for a device or pipe, written in place on commit
    std::string bytes;        // kept only for a device or pipe
  };
  std::vector<staged> files_;
};

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, as on a full disk, instead
// of ending the process by SIGXFSZ with a temporary file left behind. Each program calls it first.
void ignore_file_size_signal();

}  // namespace velmora
