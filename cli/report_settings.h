// The report settings file of `batch --report-settings`: what a laboratory prints on every
// patient's report. UTF-8 lines "key=value" (blanks around both are dropped); empty lines and
// lines starting with '#' are skipped. Keys: laboratory, address, method, specimen, reviewed_by,
// approved_by, comment; a key left out or left empty is printed as a line to fill in.
#pragma once

#include <string>
#include <string_view>

#include "command_error.h"
#include "batch/patient_report.h"

class report_settings_error : public command_error {
 public:
  report_settings_error(std::string file, int line, std::string what);
  std::string describe() const override;

 private:
  std::string file_;
  int line_;
  std::string what_;
};

// Throws report_settings_error naming the line of the first fault.
velmora::report_settings parse_report_settings(std::string_view bytes, const std::string& file);

// The file read and parsed; a file that cannot be read throws as read_input_bytes does.
velmora::report_settings read_report_settings(const std::string& file);
