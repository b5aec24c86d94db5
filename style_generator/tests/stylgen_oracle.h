// The oracle of stylgen: a model of the program, written apart from it from
// the rules it follows, that tells for the arguments and the standard input
// of a run what the run must give. The command-line tests (through
// stylgen_expect) and the fuzz target compare stylgen with it.
#ifndef STYLGEN_ORACLE_H
#define STYLGEN_ORACLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace stylgen_oracle {

struct Expected {
  // Standard error, byte for byte.
  std::string messages;
  // The forms that the style file reads back as, comments aside: Lisp text,
  // one form a line, every name in a string literal.
  std::string forms;
  // The number of lines (newline bytes) of the style file.
  std::size_t lines = 0;
};

// args: the command line after the program name; input: standard input.
Expected expect(const std::vector<std::string>& args, const std::string& input);

}  // namespace stylgen_oracle

#endif
