/*
 * Reads the control table into parallel lists of phenotype name, data file and output file, and
 * rewrites the table's text to set one phenotype's entry. control_with_entry splits each line just
 * as read_control does, so the entry it replaces is one that read_control would list.
 */
#include "input/control_table.h"

#include "records/faults.h"
#include "text/field_splitter.h"
#include "text/text_lines.h"

namespace velmora {

std::string read_control(in_file& table, const std::string& path) {
  in_file read;
  std::string names;
  text_line_reader reader(path);
  text_line line;
  // Every line is read whole, the last one also without its line feed.
  while (reader.read(line)) {
    if (line.has_nul) throw input_error(input_fault::binary_data, path, line.number);
    std::vector<std::string> fields = splitm(as_read(line));
    // Other lines are passed over without an error, and their names are not added to the returned
    // list.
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

std::string control_with_entry(std::string_view bytes, const std::string& name, const std::string& data_file,
                               const std::string& output_file) {
  const std::string entry = name + '\t' + data_file + '\t' + output_file;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    // A CR before the LF stays outside the replaced span, so the rebuilt text keeps that line's
    // own CR LF or LF.
    const std::size_t content_end = end > start && bytes[end - 1] == '\r' && lf != std::string_view::npos ? end - 1 : end;
    // Split as read_control splits the line: with its line feed when it has one.
    const std::vector<std::string> fields =
        splitm(std::string(bytes.substr(start, content_end - start)) + (lf == std::string_view::npos ? "" : "\n"));
    if (fields.size() == 3 && fields[0] == name)
      return std::string(bytes.substr(0, start)) + entry + std::string(bytes.substr(content_end));
    start = end + 1;
  }
  const std::size_t first_lf = bytes.find('\n');
  // The line end is taken from the first line: "a\r\nb" gives CR LF, while text with no line feed
  // at all gives LF.
  const std::string line_end = first_lf != std::string_view::npos && first_lf > 0 && bytes[first_lf - 1] == '\r' ? "\r\n" : "\n";
  std::string out(bytes);
  if (!out.empty() && out.back() != '\n') out += line_end;
  return out + entry + line_end;
}

}  // namespace velmora
