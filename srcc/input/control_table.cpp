#include "input/control_table.h"

#include "base/errors.h"
#include "text/field_splitter.h"
#include "text/text_lines.h"

std::string read_control(in_file& table, const std::string& path) {
  in_file read;
  std::string names;
  text_line_reader reader(path);
  text_line line;
  // Every line is read whole, the last one also without its line feed.
  while (reader.read(line)) {
    if (line.has_nul) throw input_error(input_fault::binary_data, path, line.number);
    std::vector<std::string> fields = splitm(as_read(line));
    if (fields.size() != 3) continue;
    names += fields[0];
    names += '\n';
    read.phenotype_name.push_back(std::move(fields[0]));
    read.data_file.push_back(std::move(fields[1]));
    read.output_file.push_back(std::move(fields[2]));
    ++read.count;
  }
  table = std::move(read);
  return names;
}
