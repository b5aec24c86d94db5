// Reading of raw index entry lines (raw_entry.h).
#include "raw_entry.h"

#include <cstring>

namespace raw_entry {

namespace {

// A position in a line and the pieces of an entry read from there; each
// read function moves past what it reads and returns false, leaving the
// position undefined, when the line does not hold it.
class Cursor {
 public:
  explicit Cursor(const std::string &line) : line_(line) {}

  // On a mismatch the position stays where it was, so a caller can test for one optional piece
  // after another.
  bool literal(const char *text) {
    size_t n = strlen(text);
    if (line_.compare(pos_, n, text) != 0) return false;
    pos_ += n;
    return true;
  }

  // Reads a quoted string and undoes its escapes: a backslash is dropped and the character after
  // it kept as it is, so a\"b gives a"b. A line that ends before the closing quote fails.
  bool string(std::string &text) {
    if (!literal("\"")) return false;
    text.clear();
    while (pos_ < line_.size()) {
      char c = line_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (pos_ == line_.size()) return false;
        c = line_[pos_++];
      }
      text.push_back(c);
    }
    return false;
  }

  bool at_end() const { return pos_ == line_.size(); }

 private:
  // Only a reference is held, so the line must outlive the cursor.
  const std::string &line_;
  size_t pos_ = 0;
};

std::string read_levels(Cursor &in, Entry &entry) {
  // At least one level is required, and a blank after a level promises another. For ("a" "A")
  // ("b")) the first pass stores a and A, the second b, and the last parenthesis closes the list.
  do {
    std::vector<std::string> level(1);
    if (!in.literal("(") || !in.string(level[0])) return "a key level does not begin with its sort text";
    if (in.literal(" ")) {
      level.emplace_back();
      if (!in.string(level[1])) return "the print text of a key level is not a string";
    }
    if (!in.literal(")")) return "a key level holds more than two texts";
    entry.levels.push_back(level);
  } while (in.literal(" "));
  return in.literal(")") ? "" : "the list of key levels is not closed";
}

}  // namespace

bool Entry::operator==(const Entry &other) const {
  return levels == other.levels && has_attr == other.has_attr && attr == other.attr &&
         range == other.range && xref == other.xref && text == other.text;
}

std::string read(const std::string &line, Entry &entry) {
  // Clears what an earlier call left, since levels are appended; after a failure the entry holds
  // the pieces read so far.
  entry = Entry();
  Cursor in(line);
  if (!in.literal("(indexentry :tkey (")) return "the line does not begin with \"(indexentry :tkey (\"";
  std::string problem = read_levels(in, entry);
  if (!problem.empty()) return problem;
  if (in.literal(" :attr ")) {
    // Kept apart from the text, because an empty attribute differs from none.
    entry.has_attr = true;
    if (!in.string(entry.attr)) return ":attr is not followed by a string";
    // A cross-reference is accepted only after an attribute, and its target takes the place of the
    // page in text.
    if (in.literal(" :xref (")) {
      entry.xref = true;
      if (!in.string(entry.text) || !in.literal("))")) return ":xref is not followed by one target in a list";
      return in.at_end() ? "" : "the entry is followed by more text";
    }
    if (in.literal(" :open-range"))
      entry.range = "open";
    else if (in.literal(" :close-range"))
      entry.range = "close";
  }
  if (!in.literal(" :locref ") || !in.string(entry.text) || !in.literal(")"))
    return "the entry does not end with :locref and its page";
  return in.at_end() ? "" : "the entry is followed by more text";
}

// Without an attribute there is no line at all, while an empty attribute still gives a tab and the
// kind. Backslashes and closing braces are left out: \textbf} gives textbf.
std::string names_line(const Entry &entry) {
  if (!entry.has_attr) return "";
  std::string line;
  for (char c : entry.attr)
    if (c != '\\' && c != '}') line.push_back(c);
  return line + (entry.xref ? "\txref\n" : "\tlocref\n");
}

}  // namespace raw_entry
