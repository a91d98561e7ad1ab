// Conventions of the computation library, written down once, and the failures any program could
// use (the faults of the other layers are in records/faults.h).
//
// - Names of the design are kept exactly (set_dat, calc_pre, gammq, estimate_set ...); new helpers
//   are lower_case_with_underscores and named after what they do.
// - Named constants are constexpr and lower_case_with_underscores like every other name (no k
//   prefix, no capitals, no macros), in the narrowest scope that uses them; each says in a line
//   why it has its value, and where it differs from the textbook, why. The command line and the
//   window follow the same rule.
// - Parameter order: inputs, then in/out records, then outputs. Records are passed by reference;
//   a pointer parameter is optional (nullptr = not wanted).
// - Texts inside the library are code page 932 bytes in std::string. Conversion to UTF-8 happens
//   only at the edges (the window, the terminal), through cp932.h.
// - Lines of generated texts end with "\n" where the file is written in text mode; to_crlf() in
//   text_file.h turns them into CR LF on the way out. Window texts carry "\r\n" themselves.
// - Every container owns its memory: no manual release anywhere. Fixed-size buffers of the
//   original design are growing containers here; nothing is silently cut.
// - Failures are typed exceptions (this header and records/faults.h), never an exit or an abort.
//   Readers throw input_error, the run throws estimation_error, numeric routines throw
//   numeric_error through numeric_failure(), writers throw output_error. Only the window and the
//   command line word them.
// - Numbers are formatted in the "C" locale (c_format.h), whatever the process locale is.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A numerical routine got an argument outside its domain or did not converge.
class numeric_error : public std::runtime_error {
 public:
  numeric_error(std::string what_failed, double value);
  double value() const { return value_; }

 private:
  double value_;
};

// The one raise point of numerical failures.
[[noreturn]] void numeric_failure(const char* what_failed, double value);

// A stop request (stop_request.h) ended the work; nothing of it has been written.
class run_cancelled : public std::runtime_error {
 public:
  run_cancelled();
};

// An output file could not be written; an existing file of that name is left as it was.
class output_error : public std::runtime_error {
 public:
  output_error(std::string file, std::string reason);
  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, reason_;
};

}  // namespace velmora
