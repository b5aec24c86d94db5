// check_entries RAW [READ_BACK]
//
// Checks a file of tex2kvr's raw index entries: every line must be one raw
// entry (raw_entry.h). With READ_BACK, the file that read_back.lisp made of
// RAW, the Lisp reader must read every line as the same entry. Prints each
// failure and a count; exits 1 when a line fails, 2 when a file cannot be
// read.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "raw_entry.h"

namespace {

bool read_lines(const char *name, std::vector<std::string> &lines) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    fprintf(stderr, "check_entries: cannot read %s\n", name);
    return false;
  }
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: check_entries RAW [READ_BACK]\n");
    return 2;
  }
  std::vector<std::string> raw, read_back;
  if (!read_lines(argv[1], raw) || (argc == 3 && !read_lines(argv[2], read_back))) return 2;
  if (argc == 3 && read_back.size() != raw.size()) {
    printf("FAIL: %zu lines, %zu read back\n", raw.size(), read_back.size());
    return 1;
  }

  size_t failures = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    raw_entry::Entry entry, as_read;
    std::string problem = raw_entry::read(raw[i], entry);
    if (problem.empty() && argc == 3) {
      if (!raw_entry::read(read_back[i], as_read).empty())
        problem = "the Lisp reader reads " + read_back[i];
      else if (!(as_read == entry))
        problem = "the Lisp reader reads another entry: " + read_back[i];
    }
    if (!problem.empty()) {
      ++failures;
      printf("FAIL: line %zu: %s: %s\n", i + 1, problem.c_str(), raw[i].c_str());
    }
  }
  printf("%zu entries read back, %zu failures\n", raw.size(), failures);
  return failures == 0 ? 0 : 1;
}
