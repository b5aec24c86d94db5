// Running a program with its standard streams redirected (program_run.h).
#include "program_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace program_run {

Result run(const std::string &program, const std::vector<std::string> &args, const std::string &input,
           const std::string &output, const std::string &errors) {
  std::vector<char *> argv;
  // execv takes pointers to non-const char but does not change the texts; program and args outlive
  // the call, so the pointers stay valid.
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  Result result;
  // Taken before fork, so the seconds include making the process and opening its files.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // Status 127 marks a failed start, as in a shell. _exit leaves alone the stdio buffers copied
    // from the parent, which exit would write a second time.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the resource usage of this one child, not the sum over all children so far.
  if (wait4(pid, &status, 0, &usage) != pid) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peak_rss_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool write_file(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushing first brings out errors of data still in the buffer.
  return static_cast<bool>(out.flush());
}

std::string read_file(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace program_run
