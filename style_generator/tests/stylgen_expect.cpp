// stylgen_expect: what the oracle (stylgen_oracle.h) expects of a run of
// stylgen, for the command-line tests to compare the real run with.
//
//   stylgen_expect [ARGUMENT...] < attribute-names > expectation
//
// Takes stylgen's own arguments and input. Writes the style file's number of
// lines on the first line, then the forms that the style file reads back as,
// one a line, as Lisp text (readback.lisp reads it). The expected messages
// are not written: each case states its own.
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "stylgen_oracle.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) {
    std::cerr << "stylgen_expect: read error" << std::endl;
    return 1;
  }
  const stylgen_oracle::Expected expected = stylgen_oracle::expect(args, input);
  std::cout << expected.lines << '\n' << expected.forms << std::flush;
  if (!std::cout) {
    std::cerr << "stylgen_expect: write error" << std::endl;
    return 1;
  }
  return 0;
}
