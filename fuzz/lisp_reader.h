// A small reader of the Lisp text that the converter and the style generator
// write: lists, strings with backslash escapes, symbols and keywords, and
// comments from ";" to the end of the line. The fuzz targets read their
// output back with it and check the forms.
#ifndef FUZZ_LISP_READER_H
#define FUZZ_LISP_READER_H

#include <cstddef>
#include <string>
#include <vector>

namespace lisp {

struct Form {
  enum Kind { LIST, STRING, ATOM } kind = ATOM;
  std::string text;         // the string's content read back, or the atom
  std::vector<Form> items;  // the list's elements

  bool is_atom(const char *name) const { return kind == ATOM && text == name; }
  bool is_string() const { return kind == STRING; }
  bool is_list() const { return kind == LIST; }
};

// Reads forms from a text. Every read function returns false on text that
// does not read as the form asked for.
class Reader {
 public:
  // comments: whether ";" begins a comment (the style file) or is an error.
  Reader(const char *text, size_t size, bool comments)
      : p_(text), end_(text + size), comments_(comments) {}

  // Skips blanks, TABs, newlines and comments; true at the end of the text.
  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  bool read(Form &form, int depth = 0) {
    skip_space();
    if (p_ == end_ || depth > 64) return false;
    char c = *p_;
    if (c == '(') {
      ++p_;
      form.kind = Form::LIST;
      form.items.clear();
      for (;;) {
        skip_space();
        if (p_ == end_) return false;
        if (*p_ == ')') {
          ++p_;
          return true;
        }
        form.items.emplace_back();
        if (!read(form.items.back(), depth + 1)) return false;
      }
    }
    if (c == '"') {
      ++p_;
      form.kind = Form::STRING;
      form.text.clear();
      for (;;) {
        if (p_ == end_) return false;
        char b = *p_++;
        if (b == '"') return true;
        if (b == '\\') {
          if (p_ == end_) return false;
          b = *p_++;
        }
        form.text.push_back(b);
      }
    }
    // Symbols and keywords: only the bytes that the fixed texts use, so that
    // bytes of a string that escaped its quotes cannot pass for an atom.
    form.kind = Form::ATOM;
    form.text.clear();
    while (p_ != end_ && is_atom_byte(*p_)) form.text.push_back(*p_++);
    return !form.text.empty() && (p_ == end_ || is_delimiter(*p_));
  }

 private:
  static bool is_atom_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == ':' || c == '/' || c == '.';
  }
  static bool is_delimiter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == ')' || c == '"' || c == ';';
  }
  void skip_space() {
    while (p_ != end_) {
      if (*p_ == ' ' || *p_ == '\t' || *p_ == '\n') {
        ++p_;
      } else if (comments_ && *p_ == ';') {
        while (p_ != end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  const char *p_;
  const char *end_;
  bool comments_;
};

}  // namespace lisp

#endif
