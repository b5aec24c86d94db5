// Generation of index files with their expected conversion (index_samples.h).
#include "index_samples.h"

namespace index_samples {

namespace {

// splitmix64: a small, fast generator with a fixed seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // Each call advances the state, so the order of the calls decides the whole sample. The result
  // is a remainder in 0 to n - 1, and n must not be 0.
  unsigned below(unsigned n) {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<unsigned>((z ^ (z >> 31)) % n);
  }

 private:
  uint64_t state_;
};

// Words without any byte that the scanner treats specially in any text of
// an entry (no backslash, double quote, braces, `!`, `@`, `|`, `(` or `)`),
// so that each stands for itself there.
const char *const WORDS[] = {
    "Algorithmus", "index",  "sort",       "merge", "page",      "Theorem", "Level", "Wort",
    "der",         "von",    "strasse",    "haus",  "M\xC3\xA4rz", "\xC3\xBC" "ber", "caf\xE9",
    "Bl\xFC" "te", "\xE0 la", "Z\xC3\xBCrich", "na\xEFve", "x-y", "1.2", "[b]", "#3"};
const unsigned WORD_COUNT = sizeof WORDS / sizeof WORDS[0];

// Blanks go between the words only, so the text never begins or ends with one; long_text, by
// contrast, ends with a blank.
std::string words(Random &rng, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += WORDS[rng.below(WORD_COUNT)];
  }
  return text;
}

// Words separated by blanks, at least size bytes in all.
std::string long_text(size_t size) {
  // The size is also the seed, so equal sizes give equal text from run to run.
  Random rng(size);
  std::string text;
  // The loop passes size by at most one word and its blank, 12 bytes for the longest word, so the
  // text never has to be moved as it grows.
  text.reserve(size + 32);
  while (text.size() < size) {
    text += WORDS[rng.below(WORD_COUNT)];
    text += ' ';
  }
  return text;
}

// Builds one index line and its expected conversion side by side: key is the text inside the first
// braces, levels the same text as the converter must write it, and tail what follows the levels.
// Each case must extend all of them in step, names included, or the sample contradicts itself.
void add_entry(Sample &s, Random &rng) {
  std::string key = words(rng, 1 + rng.below(3));
  // The string and both lists stay open here, so that the cases below can go on inside the last
  // text; they are closed after the switch.
  std::string levels = "((\"" + key;
  switch (rng.below(10)) {
    case 0: {
      std::string sub = words(rng, 1 + rng.below(2));
      key += "!" + sub;
      // Closes the current level and opens the next: the key a!b becomes (("a") ("b")).
      levels += "\") (\"" + sub;
      break;
    }
    case 1: {
      std::string print = words(rng, 1);
      key += "@\\emph{" + print + "}";
      // The single backslash of the input is expected doubled, because the print text is written
      // as a Lisp string.
      levels += "\" \"\\\\emph{" + print + "}";
      break;
    }
    case 2:
      // In the input a double quote makes the next character ordinary, so "!"@"" stands for the
      // three characters !@", of which the last is escaped in the expected string.
      key += " \"!\"@\"\"";
      levels += " !@\\\"";
      break;
    default:
      break;
  }
  levels += "\"))";
  std::string page = rng.below(8) == 0 ? "xi" : std::to_string(1 + rng.below(900));
  std::string tail = " :locref \"" + page + "\")\n";
  switch (rng.below(12)) {
    case 0:
      key += "|textbf";
      // Attributes are put in front of the tail, since the page comes last in the expected entry.
      tail = " :attr \"textbf\"" + tail;
      s.names += "textbf\tlocref\n";
      break;
    case 1:
      key += "|(";
      tail = " :attr \"\" :open-range" + tail;
      // Nothing follows the parenthesis, so the attribute is empty but present, and its names line
      // begins with the tab.
      s.names += "\tlocref\n";
      break;
    case 2:
      key += "|)hyperpage";
      tail = " :attr \"hyperpage\" :close-range" + tail;
      s.names += "hyperpage\tlocref\n";
      break;
    case 3: {
      std::string target = words(rng, 2);
      key += "|see{" + target + "}";
      // Replaces the tail instead of extending it: a cross-reference is expected without its page,
      // though the input line still carries one.
      tail = " :attr \"see\" :xref (\"" + target + "\"))\n";
      s.names += "see\txref\n";
      break;
    }
    default:
      break;
  }
  s.input += "\\indexentry{" + key + "}{" + page + "}\n";
  s.entries += "(indexentry :tkey " + levels + tail;
}

// Adds the final newline to the entry only; names must bring its own, as an empty text means that
// no names line is expected.
Sample one_line(const char *name, const std::string &input, const std::string &entry,
                const std::string &names = "") {
  return Sample{name, input, entry + "\n", names};
}

}  // namespace

Sample entries(size_t size, uint64_t seed) {
  Random rng(seed);
  Sample s;
  s.name = "entries";
  s.input.reserve(size + 256);
  s.entries.reserve(size + size / 4);
  while (s.input.size() < size) add_entry(s, rng);
  return s;
}

Sample long_key(size_t size) {
  std::string text = long_text(size);
  return one_line("one long key", "\\indexentry{" + text + "}{1}\n",
                  "(indexentry :tkey ((\"" + text + "\")) :locref \"1\")");
}

std::vector<Sample> long_lines(size_t size) {
  std::string text = long_text(size);
  const std::string entry = "(indexentry :tkey ((\"a\")) :locref \"1\")";
  std::vector<Sample> samples;
  samples.push_back(long_key(size));
  samples.push_back(one_line("one long attribute", "\\indexentry{a|" + text + "}{1}\n",
                             "(indexentry :tkey ((\"a\")) :attr \"" + text + "\" :locref \"1\")",
                             text + "\tlocref\n"));
  samples.push_back(one_line("one long cross-reference", "\\indexentry{a|see{" + text + "}}{1}\n",
                             "(indexentry :tkey ((\"a\")) :attr \"see\" :xref (\"" + text + "\"))",
                             "see\txref\n"));
  samples.push_back(one_line("one long page", "\\indexentry{a}{" + text + "}\n",
                             "(indexentry :tkey ((\"a\")) :locref \"" + text + "\")"));
  // Each backslash is expected doubled, with one more before the x. For size 2 that makes five
  // backslashes and x, which reads back as two backslashes and x. The names line drops them all.
  samples.push_back(one_line("backslashes in the attribute",
                             "\\indexentry{a|" + std::string(size, '\\') + "x}{1}\n",
                             "(indexentry :tkey ((\"a\")) :attr \"" + std::string(2 * size + 1, '\\') +
                                 "x\" :locref \"1\")",
                             "x\tlocref\n"));
  samples.push_back(one_line("blanks after the entry word",
                             "\\indexentry" + std::string(size, ' ') + "{a}{1}\n", entry));
  samples.push_back(one_line("a line that is not an entry", text + "\n\\indexentry{a}{1}\n", entry));
  std::string run;
  while (run.size() < size) run += "\\indexentry{a}{1}";
  // However many 17-byte copies the line holds, a single entry is expected for it.
  samples.push_back(one_line("entries without newlines", run + "\n", entry));
  return samples;
}

}  // namespace index_samples
