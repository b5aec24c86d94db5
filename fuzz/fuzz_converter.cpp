// Fuzz target of the converter's scanner: the input bytes are the LaTeX
// index file. Each input is scanned twice, without and with an
// attribute-names stream, and the target checks what must hold:
//  - both runs write the same raw entries and the same messages, although
//    they read through input buffers of different sizes;
//  - every line of standard output is one raw entry of the shape that
//    converter/tests/raw_entry.h reads;
//  - the attribute-names stream is whole lines, one for each entry with an
//    attribute, in order: the line that raw_entry::names_line makes of it;
//  - every message is "line N: " and one of the three texts, N within the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <string>

#include "raw_entry.h"
#include "scanner.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "fuzz_converter: invariant violated: %s\n", what);
    abort();
  }
}

// A memory stream and the text it collected.
struct Capture {
  char *data = nullptr;
  size_t size = 0;
  FILE *stream = nullptr;

  Capture() {
    stream = open_memstream(&data, &size);
    check(stream != nullptr, "open_memstream");
  }
  std::string take() {
    fclose(stream);
    std::string text(data, size);
    free(data);
    return text;
  }
};

struct Run {
  std::string out, err, names;
};

// Scans the input; the scanner's input buffer holds buffer_size bytes (it
// grows for a longer token), so that a small one refills often.
Run scan(const uint8_t *data, size_t size, bool with_names, int buffer_size) {
  // The scanner reads with read() on the descriptor of yyin: the input is
  // put into a memory file that one stream reads from the start.
  static int fd = memfd_create("index-file", 0);
  static FILE *in = fdopen(fd, "r");
  check(in != nullptr, "memfd_create");
  check(ftruncate(fd, 0) == 0 && (size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size)) &&
            lseek(fd, 0, SEEK_SET) == 0,
        "writing the memory file");
  clearerr(in);
  Capture out, err, names;
  FILE *saved_out = stdout, *saved_err = stderr;
  stdout = out.stream;
  stderr = err.stream;

  scanner_reset(with_names ? names.stream : nullptr);
  scanner_read_from(in, buffer_size);
  scanner_scan();
  scanner_reset(nullptr);

  stdout = saved_out;
  stderr = saved_err;
  Run run;
  run.out = out.take();
  run.err = err.take();
  run.names = names.take();
  return run;
}

// Checks one output line (without its newline) and returns the
// attribute-names line that its entry calls for ("" for none).
std::string check_entry(const std::string &line) {
  raw_entry::Entry entry;
  std::string problem = raw_entry::read(line, entry);
  if (!problem.empty()) {
    fprintf(stderr, "fuzz_converter: %s\n", problem.c_str());
    check(false, "an output line is not a raw entry");
  }
  return raw_entry::names_line(entry);
}

void check_messages(const std::string &err, const uint8_t *data, size_t size) {
  long lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  size_t pos = 0;
  while (pos < err.size()) {
    size_t nl = err.find('\n', pos);
    check(nl != std::string::npos, "a message is not a whole line");
    std::string msg = err.substr(pos, nl - pos);
    pos = nl + 1;
    char *end = nullptr;
    check(msg.compare(0, 5, "line ") == 0, "a message does not begin with \"line \"");
    long n = strtol(msg.c_str() + 5, &end, 10);
    check(end != msg.c_str() + 5 && n >= 1 && n <= lines, "a message names a line outside the input");
    std::string text = end;
    check(text == ": multiple @'s" || text == ": multiple |'s" || text == ": incomplete entry dropped",
          "a message of unknown text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Without the stream through a small buffer, with it through a large one.
  Run plain = scan(data, size, false, 16);
  Run named = scan(data, size, true, 16384);
  check(plain.out == named.out, "the raw entries differ with an attribute-names stream");
  check(plain.err == named.err, "the messages differ with an attribute-names stream");
  check(plain.names.empty(), "attribute names written without a stream");
  check_messages(plain.err, data, size);

  std::string expected_names;
  size_t pos = 0;
  const std::string &out = plain.out;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    check(nl != std::string::npos, "the last output line is not whole");
    expected_names += check_entry(out.substr(pos, nl - pos));
    pos = nl + 1;
  }
  check(named.names == expected_names, "the attribute-names lines do not match the entries");
  return 0;
}
