// Runs a program once, as a shell would with redirections, for the tests
// of tex2kvr and the benchmarks: standard input from a file, standard output
// and error to files (/dev/null for output that is not looked at).
#ifndef PROGRAM_RUN_H
#define PROGRAM_RUN_H

#include <string>
#include <vector>

namespace program_run {

struct Result {
  int status = -1;         // exit status; -1 when it did not run or did not exit
  double seconds = 0;      // wall-clock time from start to exit
  long peak_rss_kib = 0;   // largest resident set
};

Result run(const std::string &program, const std::vector<std::string> &args, const std::string &input,
           const std::string &output, const std::string &errors = "/dev/null");

// Writes text into the file name; false when it cannot.
bool write_file(const std::string &name, const std::string &text);

// The content of the file name ("" when it cannot be read).
std::string read_file(const std::string &name);

}  // namespace program_run

#endif
