// stylgen: reads an attribute-names list (one "name TAB kind" line per entry
// that carries an attribute) on standard input and writes the temporary style
// file for the index processor kavro on standard output.
//
//   stylgen [-c] [-l] < attribute-names > style-file
//
//   -c  add the merge rules that compress blanks
//   -l  add the sort rule that sorts without blanks
//
// The whole input is read, sorted and cleared of repeated lines before the
// first byte of the style file is written. Exit status 0 when the style file
// was written in full; 1 after a read error, a write error or when memory
// ran out (with a message on standard error in each case).
//
// The program is stylgen_main (stylgen.h), which main.cpp calls, so that the
// fuzz target can run it in-process.

#include "stylgen.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <list>
#include <new>
#include <string>
#include <string_view>

namespace {

const char PROGRAM[] = "stylgen";

// Kind of a line whose name is declared as an attribute; every other kind
// declares a cross-reference class.
const char LOCREF_KIND[] = "locref";

// Cross-reference class that the fixed text of the style file declares.
const char SEE_CLASS[] = "see";

// ---------------------------------------------------------------------------
// Comparison

// A byte as the comparison sees it: 0x01..0x7F are 1..127, 0x80..0xFF are
// -128..-1.
int signed_value(char c) { return static_cast<signed char>(c); }

// Strict order of two texts: position by position on signed byte values, the
// end of a text counting as one further position of value 0. A NUL byte also
// has the value 0; where it meets the end of the other text, the shorter text
// sorts first, so that texts which differ only there stay apart.
bool sorts_before(const std::string& a, const std::string& b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const int x = signed_value(a[i]);
    const int y = signed_value(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() == b.size()) return false;
  if (a.size() < b.size()) return signed_value(b[common]) >= 0;
  return signed_value(a[common]) < 0;
}

// ---------------------------------------------------------------------------
// Reading

// TAB, newline, vertical tab, form feed, carriage return and blank.
bool is_whitespace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the next line into `line`: whitespace (line ends included) is skipped,
// then every byte up to the next newline or the end of input is stored; the
// newline is consumed and not stored. Returns false, with `line` untouched,
// when the input ends before a byte that is not whitespace. A read error
// throws std::ios_base::failure out of the stream buffer.
bool read_line(std::streambuf& in, std::string& line) {
  using traits = std::char_traits<char>;
  const int eof = traits::eof();
  int c = in.sgetc();
  while (c != eof && is_whitespace(c)) c = in.snextc();
  if (c == eof) return false;
  line.clear();
  while (c != eof && c != '\n') {
    line.push_back(traits::to_char_type(c));
    c = in.snextc();
  }
  if (c == '\n') in.sbumpc();
  return true;
}

// ---------------------------------------------------------------------------
// Writing

// A name as it stands between the double quotes of a Lisp string, from byte
// `from` on: a double quote or a backslash gets a backslash before it, every
// other byte is kept.
std::string lisp_string_body(const std::string& name, std::size_t from = 0) {
  std::string body;
  body.reserve(name.size() - from);
  for (std::size_t i = from; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '"' || c == '\\') body.push_back('\\');
    body.push_back(c);
  }
  return body;
}

// A name as it stands behind the backslash that the markup lines put before
// it: that backslash already escapes the name's first byte, so only the bytes
// after it are escaped, and the reader gets the name back whatever it holds.
std::string markup_string_body(const std::string& name) {
  if (name.empty()) return name;
  return name[0] + lisp_string_body(name, 1);
}

// Writes the lines of the style file on standard output, each followed by
// std::endl. After the first failed write nothing more is written, and
// failed() tells why.
class LineWriter {
 public:
  void line(std::string_view text = {}) {
    if (error_ != 0) return;
    errno = 0;
    std::cout << text << std::endl;
    if (!std::cout) error_ = errno != 0 ? errno : EIO;
  }
  int failed() const { return error_; }

 private:
  int error_ = 0;
};

}  // namespace

int stylgen_main(int argc, char* argv[]) {
  // cin then reads through a buffered file stream whose read errors surface
  // as std::ios_base::failure with the system's error code.
  std::ios::sync_with_stdio(false);

  try {
    bool blank_compression = false;
    bool sort_without_blanks = false;

    // Switches.
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "-c") {
        blank_compression = true;
      } else if (arg == "-l") {
        sort_without_blanks = true;
      } else {
        std::cerr << "unsupported command line switch " << arg << std::endl;
      }
    }

    // Reading: the whole input is held before anything is written.
    std::list<std::string> lines;
    try {
      std::string line;
      while (read_line(*std::cin.rdbuf(), line)) lines.push_back(line);
    } catch (const std::ios_base::failure& e) {
      std::cerr << PROGRAM << ": read error: " << e.code().message()
                << std::endl;
      return 1;
    }

    // Ordering: stable, then the first of each run of equal lines remains.
    lines.sort(sorts_before);
    lines.unique();

    // Classification.
    std::string locref_attribute_list;
    std::string locref_markup_block;
    std::string crossref_name_list;
    std::string crossref_class_block;
    std::string crossref_markup_block;
    for (const std::string& line : lines) {
      const std::size_t tab = line.find('\t');
      const std::string name =
          tab == std::string::npos ? std::string() : line.substr(0, tab);
      const std::string kind =
          tab == std::string::npos ? std::string() : line.substr(tab + 1);
      const std::string quoted = lisp_string_body(name);
      const std::string markup = markup_string_body(name);
      if (kind == LOCREF_KIND) {
        if (name.empty()) continue;
        locref_attribute_list += "\"" + quoted + "\" ";
        locref_markup_block += "(markup-locref :open \"\\" + markup +
                               "{\" :close \"}\" :attr \"" + quoted + "\")\n";
      } else {
        if (name == SEE_CLASS) continue;
        crossref_name_list += "\"" + quoted + "\" ";
        crossref_class_block += "(define-crossref-class \"" + quoted + "\")\n";
        crossref_markup_block += "(markup-crossref-list :open \"\\" + markup +
                                 "{\" :close \"}{}\")\n";
      }
    }
    lines.clear();

    // The two composed lines are built before the first byte is written, so
    // that running out of memory cannot cut the style file short.
    const std::string attributes_line =
        "(define-attributes ((" + locref_attribute_list + "\"default\")))";
    const std::string class_order_end =
        "\t\t\t      \"see\" " + crossref_name_list + "))";

    // The style file.
    LineWriter out;
    out.line(";; This file is generated automatically.");
    out.line(";;");
    out.line(";; It is a temporary style-file that is necessary to run `kavro' properly.");
    if (blank_compression) {
      out.line(";; These lines implement the blank compression defined by");
      out.line(";; the -c switch of makeindex.");
      out.line();
      out.line("(merge-rule \" +\"  \" \" :eregexp)");
      out.line("(merge-rule \"^[ \t]+\" \"\"   :again :eregexp)");
      out.line("(merge-rule \"[ \t]+$\" \"\" :again :eregexp)");
      out.line();
    }
    if (sort_without_blanks) {
      out.line("(sort-rule \" \" \"\")");
      out.line();
    }
    out.line(";; The following attributes were detected.");
    out.line();
    out.line(attributes_line);
    out.line();
    out.line(";; This is the markup as generated by makeindex.");
    out.line();
    out.line(locref_markup_block);
    out.line();
    out.line(";; The following cross-referernces were detected.");
    out.line();
    out.line("(define-crossref-class \"see\")");
    out.line();
    out.line(crossref_class_block);
    out.line();
    out.line(";; This is the markup as generated by makeindex.");
    out.line();
    out.line("(markup-crossref-list :open \"see{\" :close \"}{}\" :class \"see\")");
    out.line();
    out.line(crossref_markup_block);
    out.line();
    out.line(";; Here are the location-classes");
    out.line();
    out.line("(define-location-class \"arabic-page-numbers\" (\"arabic-numbers\"))");
    out.line("(define-location-class \"roman-page-numbers\"  (\"roman-numbers-lowercase\"))");
    out.line("(define-location-class \"Roman-page-numbers\"  (\"roman-numbers-uppercase\"))");
    out.line("(define-location-class \"alpha-page-numbers\"  (\"alpha\"))");
    out.line("(define-location-class \"Alpha-page-numbers\"  (\"ALPHA\"))");
    out.line();
    out.line("(define-location-class-order (\"roman-page-numbers\"");
    out.line("\t\t\t      \"arabic-page-numbers\"");
    out.line("\t\t\t      \"alpha-page-numbers\"");
    out.line("\t\t\t      \"Roman-page-numbers\"");
    out.line("\t\t\t      \"Alpha-page-numbers\"");
    out.line(class_order_end);
    out.line();
    out.line(";; Now load the rest of the makeindex-module...");
    out.line();
    out.line("(require \"tex/makeidx4.kvr\")");
    out.line();
    out.line(";; End");

    if (out.failed() != 0) {
      std::cerr << PROGRAM << ": write error: " << std::strerror(out.failed())
                << std::endl;
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    std::cerr << PROGRAM << ": memory exhausted" << std::endl;
    return 1;
  }
}
