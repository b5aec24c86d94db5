// Fuzz target of the style generator: the first input byte picks one of a
// few argument sets, the other bytes are the attribute-names list on
// standard input. stylgen's main runs in-process with cin, cout and cerr on
// string buffers. The target checks what must hold:
//  - exit status 0 and one message per unknown switch, nothing else;
//  - the fixed first line, ";; End" and one newline at the end, and the line
//    count: 43, 7 more with -c, 2 more with -l, one for each distinct input
//    line of an attribute and two for each distinct line of a class;
//  - the file reads back as the forms of a style file, the attributes and
//    cross-reference classes being exactly the names of those lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lisp_reader.h"

int stylgen_main(int argc, char *argv[]);  // stylgen.cpp, built with -Dmain=stylgen_main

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

bool is_whitespace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

using Names = std::multiset<std::string>;

// The names of the input's distinct lines, by kind, as the reading rules
// give them. Distinct lines may give the same name more than once (a line
// without TAB gives the empty name, as "\txref" does).
void expected_names(const std::string &input, Names &attributes, Names &classes) {
  std::set<std::string> lines;
  size_t pos = 0;
  for (;;) {
    while (pos < input.size() && is_whitespace(input[pos])) ++pos;
    if (pos == input.size()) break;
    size_t nl = input.find('\n', pos);
    lines.insert(input.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    pos = nl == std::string::npos ? input.size() : nl + 1;
  }
  for (const std::string &line : lines) {
    size_t tab = line.find('\t');
    std::string name = tab == std::string::npos ? std::string() : line.substr(0, tab);
    std::string kind = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (kind == "locref") {
      if (!name.empty()) attributes.insert(name);
    } else if (name != "see") {
      classes.insert(name);
    }
  }
}

const lisp::Form &item(const lisp::Form &form, size_t i) {
  check(form.is_list() && i < form.items.size(), "a form has too few elements");
  return form.items[i];
}

// The quoted names of items[from, to).
Names name_list(const std::vector<lisp::Form> &items, size_t from, size_t to, const char *what) {
  Names names;
  for (size_t i = from; i < to && i < items.size(); ++i) {
    check(items[i].is_string(), what);
    names.insert(items[i].text);
  }
  return names;
}

void check_forms(const std::string &out, bool c, bool l, const Names &attributes, const Names &classes) {
  lisp::Reader reader(out.data(), out.size(), true);
  std::vector<lisp::Form> forms;
  while (!reader.at_end()) {
    forms.emplace_back();
    check(reader.read(forms.back()), "the style file does not read back as forms");
  }
  const size_t expected = (c ? 3 : 0) + (l ? 1 : 0) + 1 + attributes.size() + 1 + classes.size() +
                          1 + classes.size() + 5 + 1 + 1;
  check(forms.size() == expected, "the style file holds another number of forms");
  size_t i = 0;
  auto head = [&](const char *name) -> const lisp::Form & {
    check(item(forms[i], 0).is_atom(name), "a form of the style file is out of place");
    return forms[i++];
  };
  for (int n = 0; c && n < 3; ++n) head("merge-rule");
  if (l) head("sort-rule");

  const lisp::Form &attrs = item(head("define-attributes"), 1);
  const lisp::Form &group = item(attrs, 0);
  check(attrs.items.size() == 1 && !group.items.empty() && group.items.back().is_string() &&
            group.items.back().text == "default",
        "define-attributes does not end with \"default\"");
  check(name_list(group.items, 0, group.items.size() - 1, "define-attributes names") == attributes,
        "define-attributes does not hold the attributes");
  Names marked;
  for (size_t n = 0; n < attributes.size(); ++n) {
    const lisp::Form &markup = head("markup-locref");
    check(markup.items.size() == 7 && item(markup, 6).is_string() && item(markup, 2).is_string() &&
              markup.items[2].text == markup.items[6].text + "{",
          "a markup-locref form does not match its attribute");
    marked.insert(markup.items[6].text);
  }
  check(marked == attributes, "the markup-locref forms do not match the attributes");
  const lisp::Form &see = head("define-crossref-class");
  check(item(see, 1).is_string() && see.items[1].text == "see", "the class see is missing");
  Names declared, listed;
  for (size_t n = 0; n < classes.size(); ++n) {
    const lisp::Form &cls = head("define-crossref-class");
    check(cls.items.size() == 2 && item(cls, 1).is_string(), "a define-crossref-class form is malformed");
    declared.insert(cls.items[1].text);
  }
  check(declared == classes, "the define-crossref-class forms do not match the classes");
  head("markup-crossref-list");
  for (size_t n = 0; n < classes.size(); ++n) {
    const lisp::Form &markup = head("markup-crossref-list");
    const std::string &open = item(markup, 2).text;
    check(markup.items.size() == 5 && markup.items[2].is_string() && !open.empty() && open.back() == '{',
          "a markup-crossref-list form is malformed");
    listed.insert(open.substr(0, open.size() - 1));
  }
  check(listed == classes, "the markup-crossref-list forms do not match the classes");
  for (int n = 0; n < 5; ++n) head("define-location-class");
  const lisp::Form &order = item(head("define-location-class-order"), 1);
  check(order.items.size() == 6 + classes.size() && order.items[5].is_string() &&
            order.items[5].text == "see",
        "the location-class order does not end with see and the classes");
  check(name_list(order.items, 6, order.items.size(), "location-class order names") == classes,
        "the location-class order does not hold the classes");
  const lisp::Form &require = head("require");
  check(item(require, 1).is_string() && require.items[1].text == "tex/makeidx4.kvr",
        "the require form is wrong");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // stylgen's main turns the synchronisation off; done here first, so that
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

  check(status == 0, "exit status is not 0");
  bool c = false, l = false;
  std::string expected_err;
  for (const std::string &a : args) {
    if (a == "-c")
      c = true;
    else if (a == "-l")
      l = true;
    else
      expected_err += "unsupported command line switch " + a + "\n";
  }
  check(err.str() == expected_err, "standard error is not the switch messages");

  const std::string text = out.str();
  const std::string first = ";; This file is generated automatically.\n";
  const std::string last = "\n;; End\n";
  check(text.compare(0, first.size(), first) == 0, "the first line is wrong");
  check(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0,
        "the file does not end with \";; End\"");

  Names attributes, classes;
  expected_names(input, attributes, classes);
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  check(lines == 43 + (c ? 7 : 0) + (l ? 2 : 0) + attributes.size() + 2 * classes.size(),
        "the line count is wrong");
  check_forms(text, c, l, attributes, classes);
  return 0;
}
