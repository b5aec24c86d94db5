// The oracle of stylgen (stylgen_oracle.h). It follows the program's rules by
// other means than the program: the lines are the pieces of the input between
// newlines, the order is that of a key per line, and the style file is told
// as the forms it holds rather than as its text.
#include "stylgen_oracle.h"

#include <map>

namespace stylgen_oracle {
namespace {

// ---------------------------------------------------------------------------
// Reading and ordering

// Blank, TAB, vertical tab, form feed and carriage return: the whitespace
// that is dropped at the start of a line (newlines end the pieces).
bool is_leading_space(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The lines of the attribute-names list: every piece of the input between
// newlines (the last one without a newline included), without the whitespace
// at its start; a piece of whitespace only holds no line.
std::vector<std::string> input_lines(const std::string& input) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::size_t first = start;
    while (first < end && is_leading_space(input[first])) ++first;
    if (first < end) lines.push_back(input.substr(first, end - first));
    start = end + 1;
  }
  return lines;
}

// A line's place in the order, compared element by element: each byte, taken
// as a signed value v, counts 2v + 257; the end of the line counts 256, which
// lies between the bytes 0x80..0xFF (1..255) and the bytes 0x00..0x7F
// (257..511). So the line ends sort after bytes of 0x80 and above and before
// every other byte, a NUL byte included.
using OrderKey = std::vector<int>;

OrderKey order_key(const std::string& line) {
  OrderKey key;
  key.reserve(line.size() + 1);
  for (char c : line) key.push_back(2 * static_cast<signed char>(c) + 257);
  key.push_back(256);
  return key;
}

// The distinct lines in ascending order.
std::vector<std::string> distinct_in_order(const std::vector<std::string>& lines) {
  std::map<OrderKey, std::string> ordered;
  for (const std::string& line : lines) ordered.emplace(order_key(line), line);
  std::vector<std::string> result;
  for (const auto& entry : ordered) result.push_back(entry.second);
  return result;
}

// ---------------------------------------------------------------------------
// Classification

// The names that the lines declare: a line of the kind "locref" declares an
// attribute (an empty name none), every other line a cross-reference class
// (the name "see", which the file always declares, none). Name and kind are
// the texts before and after the first TAB, both empty without one.
struct Declared {
  std::vector<std::string> attributes;
  std::vector<std::string> classes;
};

Declared classify(const std::vector<std::string>& lines) {
  Declared declared;
  for (const std::string& line : lines) {
    const std::size_t tab = line.find('\t');
    const bool has_tab = tab != std::string::npos;
    const std::string name = has_tab ? line.substr(0, tab) : "";
    const std::string kind = has_tab ? line.substr(tab + 1) : "";
    if (kind == "locref") {
      if (!name.empty()) declared.attributes.push_back(name);
    } else if (name != "see") {
      declared.classes.push_back(name);
    }
  }
  return declared;
}

// ---------------------------------------------------------------------------
// The forms of the style file

// A text as a Lisp string literal.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The fixed location classes, in the order of define-location-class-order,
// and their number formats.
const char* const LOCATION_CLASS_ORDER[] = {"roman-page-numbers", "arabic-page-numbers",
                                            "alpha-page-numbers", "Roman-page-numbers",
                                            "Alpha-page-numbers"};

std::string style_forms(bool compress, bool no_blanks, const Declared& declared) {
  std::string forms;
  if (compress) {
    forms += "(merge-rule \" +\" \" \" :eregexp)\n";
    forms += "(merge-rule \"^[ \t]+\" \"\" :again :eregexp)\n";
    forms += "(merge-rule \"[ \t]+$\" \"\" :again :eregexp)\n";
  }
  if (no_blanks) forms += "(sort-rule \" \" \"\")\n";

  // A markup form's :open text is the name and a brace: the backslash
  // written before the name escapes its first byte for the reader.
  forms += "(define-attributes ((";
  for (const std::string& name : declared.attributes) forms += literal(name) + " ";
  forms += "\"default\")))\n";
  for (const std::string& name : declared.attributes)
    forms += "(markup-locref :open " + literal(name + "{") + " :close \"}\" :attr " +
             literal(name) + ")\n";

  forms += "(define-crossref-class \"see\")\n";
  for (const std::string& name : declared.classes)
    forms += "(define-crossref-class " + literal(name) + ")\n";
  forms += "(markup-crossref-list :open \"see{\" :close \"}{}\" :class \"see\")\n";
  for (const std::string& name : declared.classes)
    forms += "(markup-crossref-list :open " + literal(name + "{") + " :close \"}{}\")\n";

  forms += "(define-location-class \"arabic-page-numbers\" (\"arabic-numbers\"))\n";
  forms += "(define-location-class \"roman-page-numbers\" (\"roman-numbers-lowercase\"))\n";
  forms += "(define-location-class \"Roman-page-numbers\" (\"roman-numbers-uppercase\"))\n";
  forms += "(define-location-class \"alpha-page-numbers\" (\"alpha\"))\n";
  forms += "(define-location-class \"Alpha-page-numbers\" (\"ALPHA\"))\n";
  forms += "(define-location-class-order (";
  for (const char* location_class : LOCATION_CLASS_ORDER) forms += literal(location_class) + " ";
  forms += "\"see\"";
  for (const std::string& name : declared.classes) forms += " " + literal(name);
  forms += "))\n";
  forms += "(require \"tex/makeidx4.kvr\")\n";
  return forms;
}

// The fixed text has 43 lines; -c adds 7, -l 2, every attribute one markup
// line and every class two lines (its class line and its markup line).
std::size_t style_lines(bool compress, bool no_blanks, const Declared& declared) {
  return 43 + (compress ? 7 : 0) + (no_blanks ? 2 : 0) + declared.attributes.size() +
         2 * declared.classes.size();
}

}  // namespace

Expected expect(const std::vector<std::string>& args, const std::string& input) {
  Expected expected;
  bool compress = false;
  bool no_blanks = false;
  for (const std::string& arg : args) {
    if (arg == "-c")
      compress = true;
    else if (arg == "-l")
      no_blanks = true;
    else
      expected.messages += "unsupported command line switch " + arg + "\n";
  }
  const Declared declared = classify(distinct_in_order(input_lines(input)));
  expected.forms = style_forms(compress, no_blanks, declared);
  expected.lines = style_lines(compress, no_blanks, declared);
  return expected;
}

}  // namespace stylgen_oracle
