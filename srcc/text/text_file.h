// Writing the system's text files: "\n" becomes CR LF (text mode), and a file is replaced
// atomically, so an existing file is never left half-written.
#pragma once

#include <string>
#include <string_view>

// Every "\n" of `text` as "\r\n"; nothing else changes (a lone "\r" stays as it is).
std::string to_crlf(std::string_view text);

// Writes `bytes` to a temporary file in the folder of `path`, flushes it and renames it over
// `path`. Throws output_error (the old file untouched, no temporary left behind) on any failure.
void write_file_atomically(const std::string& path, std::string_view bytes);

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, as on a full disk, instead
// of ending the process by SIGXFSZ with a temporary file left behind. Each program calls it first.
void ignore_file_size_signal();
