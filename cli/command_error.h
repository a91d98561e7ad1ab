// Failures of the command line's own inputs (sample sheets, shard tables). Each kind words itself,
// so that the wording of failures needs none of the commands' types.
#pragma once

#include <stdexcept>
#include <string>

class command_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // "FILE, line N: what is wrong" in UTF-8, as standard error shows it.
  virtual std::string describe() const = 0;
};
