// The raw index entry line that tex2kvr writes, read back apart from the
// scanner: the oracle that the converter's tests and its fuzz target share.
// A line must be exactly one form of one of the shapes
//
//   (indexentry :tkey (("sort" "print") ("sort")) :attr "name" :open-range :locref "page")
//   (indexentry :tkey (("sort")) :attr "class" :xref ("target"))
//
// where every level holds its sort text and may hold a print text, the
// attribute may be left out before :locref, and so may the range keyword
// (:open-range or :close-range). Items are separated by one blank, as
// tex2kvr and the Lisp printer write them; a text is a Lisp string, in
// which a backslash makes the next byte literal.
#ifndef RAW_ENTRY_H
#define RAW_ENTRY_H

#include <string>
#include <vector>

namespace raw_entry {

struct Entry {
  std::vector<std::vector<std::string>> levels;  // each: the sort text [, the print text]
  bool has_attr = false;
  std::string attr;     // the attribute, or the cross-reference class
  std::string range;    // "", "open" or "close"
  bool xref = false;    // a cross-reference: text is its target, else the page
  std::string text;

  bool operator==(const Entry &other) const;
};

// Reads line (without its newline) into entry. Returns "" when the line is
// one raw entry, else what is wrong with it.
std::string read(const std::string &line, Entry &entry);

// The attribute-names line that the entry calls for: the attribute without
// the backslashes that it holds and without the braces that closed within
// it, a TAB, "locref" or "xref" and a newline; "" for an entry without
// attribute.
std::string names_line(const Entry &entry);

}  // namespace raw_entry

#endif
