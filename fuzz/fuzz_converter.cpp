// Fuzz target of the converter's scanner: the input bytes are the LaTeX
// index file. Each input is scanned twice, without and with an
// attribute-names stream, and the target checks what must hold:
//  - both runs write the same raw entries and the same messages, although
//    they read through input buffers of different sizes;
//  - every line of standard output reads back as exactly one indexentry form
//    of the documented shape;
//  - the attribute-names stream is whole lines, one for each entry with an
//    attribute, in order: the attribute name read back without its
//    backslashes and closing braces, a TAB and the entry's kind;
//  - every message is "line N: " and one of the three texts, N within the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "lisp_reader.h"

// The scanner's state (tex2kvr.l and the flex skeleton).
extern "C" int yylex(void);
int yylex_destroy(void);
typedef struct yy_buffer_state *YY_BUFFER_STATE;
YY_BUFFER_STATE yy_create_buffer(FILE *file, int size);
void yy_switch_to_buffer(YY_BUFFER_STATE buffer);
extern FILE *yyin;
extern FILE *tex2kvr_stat;  // `stat`, renamed in this build (CMakeLists.txt)
extern int lineno;
extern int braces;
extern int xref_mode;
extern int range;

// What the flex library gives tex2kvr; the library is not linked, for its
// main would take the place of libFuzzer's.
extern "C" int yywrap(void) { return 1; }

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

  yylex_destroy();  // the scanner's own state as at program load
  yyin = in;
  yy_switch_to_buffer(yy_create_buffer(in, buffer_size));
  tex2kvr_stat = with_names ? names.stream : nullptr;
  lineno = 1;
  braces = 0;
  xref_mode = 0;
  range = 0;
  yylex();
  yylex_destroy();
  tex2kvr_stat = nullptr;

  stdout = saved_out;
  stderr = saved_err;
  Run run;
  run.out = out.take();
  run.err = err.take();
  run.names = names.take();
  return run;
}

bool is_key_level(const lisp::Form &level) {
  if (!level.is_list() || level.items.empty() || level.items.size() > 2) return false;
  for (const lisp::Form &text : level.items)
    if (!text.is_string()) return false;
  return true;
}

// Checks one output line (without its newline) and returns the
// attribute-names line that its entry calls for ("" for none).
std::string check_entry(const std::string &line) {
  lisp::Reader reader(line.data(), line.size(), false);
  lisp::Form form;
  check(reader.read(form), "an output line does not read as a form");
  check(reader.at_end(), "an output line holds more than one form");
  const std::vector<lisp::Form> &f = form.items;
  check(form.is_list() && f.size() >= 5 && f[0].is_atom("indexentry") && f[1].is_atom(":tkey") &&
            f[2].is_list() && !f[2].items.empty(),
        "an entry does not begin with indexentry :tkey and its levels");
  for (const lisp::Form &level : f[2].items) check(is_key_level(level), "a key level is malformed");
  size_t i = 3;
  std::string attr;
  bool has_attr = false;
  if (f[i].is_atom(":attr")) {
    check(i + 1 < f.size() && f[i + 1].is_string(), ":attr without its name");
    has_attr = true;
    attr = f[i + 1].text;
    i += 2;
  }
  const char *kind = "locref";
  check(i < f.size(), "an entry ends after its attribute");
  if (f[i].is_atom(":xref")) {
    check(has_attr, ":xref without :attr");
    check(i + 2 == f.size() && f[i + 1].is_list() && f[i + 1].items.size() == 1 &&
              f[i + 1].items[0].is_string(),
          ":xref is not followed by one target in a list at the end");
    kind = "xref";
  } else {
    if (has_attr && (f[i].is_atom(":open-range") || f[i].is_atom(":close-range"))) ++i;
    check(i + 2 == f.size() && f[i].is_atom(":locref") && f[i + 1].is_string(),
          "an entry does not end with :locref and its page");
  }
  if (!has_attr) return std::string();
  // The name is the attribute without the backslashes that quote it and
  // without the braces that closed within it.
  std::string name;
  for (char c : attr)
    if (c != '\\' && c != '}') name.push_back(c);
  return name + "\t" + kind + "\n";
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
