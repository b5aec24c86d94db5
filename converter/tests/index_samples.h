// Generated LaTeX index files together with the raw index entries and the
// attribute-names lines that tex2kvr must make of them: ordinary entries as
// a LaTeX run writes them, and single lines in which one text is very long.
// The time tests and the benchmark of tex2kvr run it on them.
#ifndef INDEX_SAMPLES_H
#define INDEX_SAMPLES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace index_samples {

struct Sample {
  std::string name;
  std::string input;    // the index file
  std::string entries;  // the raw index entries expected on standard output
  std::string names;    // the attribute-names lines expected
};

// About size bytes of \indexentry lines of every kind: levels, print texts,
// quoted special characters, attributes, page ranges, cross-references,
// accented letters in Latin-1 and UTF-8. The same seed gives the same file.
Sample entries(size_t size, uint64_t seed);

// Index files of about size bytes on one line each, in which one text is
// about size bytes long: the key, the attribute, the cross-reference target,
// the page, a run of backslashes in the attribute, the blanks after
// \indexentry, a line that is not an entry (followed by one entry line),
// and entries without newlines between them.
std::vector<Sample> long_lines(size_t size);

// The long key alone (the first of long_lines).
Sample long_key(size_t size);

}  // namespace index_samples

#endif
