// Fuzz target of the style generator: the first input byte picks one of a
// few argument sets, the other bytes are the attribute-names list on
// standard input. stylgen_main runs in-process with cin, cout and cerr on
// string buffers, and the run is compared with what stylgen's oracle
// (style_generator/tests/stylgen_oracle.h) expects:
//  - exit status 0, and standard error the oracle's messages;
//  - the fixed first line, ";; End" and one newline at the end, and the
//    oracle's line count;
//  - the file reads back as the oracle's forms, one for one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lisp_reader.h"
#include "stylgen_oracle.h"
#include "stylgen.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "fuzz_stylgen: invariant violated: %s\n", what);
    abort();
  }
}

const std::vector<std::vector<std::string>> ARGUMENT_SETS = {
    {}, {"-c"}, {"-l"}, {"-c", "-l"}, {"-l", "-c", "-l"}, {"-x"}, {"-cl", "-l"}, {"", "-c", "file"},
};

// The forms of a Lisp text; comments: whether ";" begins one.
std::vector<lisp::Form> read_forms(const std::string &text, bool comments, const char *what) {
  lisp::Reader reader(text.data(), text.size(), comments);
  std::vector<lisp::Form> forms;
  while (!reader.at_end()) {
    forms.emplace_back();
    check(reader.read(forms.back()), what);
  }
  return forms;
}

bool same(const lisp::Form &a, const lisp::Form &b) {
  if (a.kind != b.kind || a.text != b.text || a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!same(a.items[i], b.items[i])) return false;
  return true;
}

void check_forms(const std::string &out, const std::string &expected_text) {
  const std::vector<lisp::Form> forms = read_forms(out, true, "the style file does not read back as forms");
  const std::vector<lisp::Form> expected = read_forms(expected_text, false, "the oracle's forms do not read");
  check(forms.size() == expected.size(), "the style file holds another number of forms");
  for (size_t i = 0; i < forms.size(); ++i) {
    if (same(forms[i], expected[i])) continue;
    const lisp::Form &head = expected[i].items.empty() ? expected[i] : expected[i].items[0];
    fprintf(stderr, "fuzz_stylgen: form %zu (%s) differs from the oracle's\n", i + 1, head.text.c_str());
    check(false, "the style file holds other forms");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // stylgen_main turns the synchronisation off; done here first, so that
  // its first call cannot put new buffers under the streams.
  std::ios::sync_with_stdio(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> &args = ARGUMENT_SETS[data[0] % ARGUMENT_SETS.size()];
  const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);

  std::vector<std::string> words = {"stylgen"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);

  std::stringbuf in(input, std::ios::in), out, err;
  std::streambuf *saved_in = std::cin.rdbuf(&in);
  std::streambuf *saved_out = std::cout.rdbuf(&out);
  std::streambuf *saved_err = std::cerr.rdbuf(&err);
  std::cin.clear();
  std::cout.clear();
  std::cerr.clear();
  int status = stylgen_main(static_cast<int>(words.size()), argv.data());
  std::cin.rdbuf(saved_in);
  std::cout.rdbuf(saved_out);
  std::cerr.rdbuf(saved_err);

  const stylgen_oracle::Expected expected = stylgen_oracle::expect(args, input);
  check(status == 0, "exit status is not 0");
  check(err.str() == expected.messages, "standard error is not the switch messages");

  const std::string text = out.str();
  const std::string first = ";; This file is generated automatically.\n";
  const std::string last = "\n;; End\n";
  check(text.compare(0, first.size(), first) == 0, "the first line is wrong");
  check(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0,
        "the file does not end with \";; End\"");

  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  check(lines == expected.lines, "the line count is wrong");
  check_forms(text, expected.forms);
  return 0;
}
