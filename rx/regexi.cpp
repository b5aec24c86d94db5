// Allocating wrappers around the C library's regcomp, regerror and regfree.
#include "regexi.h"

#include <cstdio>
#include <cstdlib>

#include "c_locale.h"

namespace {

// The library's codes run from REG_NOERROR to REG_ERPAREN; its regerror
// aborts the process for any other value.
bool known_code(int errcode) { return errcode >= REG_NOERROR && errcode <= REG_ERPAREN; }

}  // namespace

extern "C" int mregcomp(regex_t **out, const char *pattern, int cflags) {
  if (pattern == nullptr) {
    // Refused as the library refuses a pattern that does not compile: the
    // record holds nothing, and regfree accepts it.
    *out = static_cast<regex_t *>(std::calloc(1, sizeof(regex_t)));
    return *out ? REG_BADPAT : REG_ESPACE;
  }
  regex_t *preg = static_cast<regex_t *>(std::malloc(sizeof(regex_t)));
  *out = preg;
  if (preg == nullptr) return REG_ESPACE;
  // The library fixes the character set of a pattern when it compiles it,
  // so regexec then matches byte by byte too.
  CLocaleSwitch in_c(true);
  return regcomp(preg, pattern, cflags);
}

extern "C" char *mregerror(int errcode, const regex_t *preg) {
  char *text = static_cast<char *>(std::malloc(MREGERROR_TEXT_SIZE));
  if (text == nullptr) return nullptr;
  if (known_code(errcode))
    regerror(errcode, preg, text, MREGERROR_TEXT_SIZE);
  else
    std::snprintf(text, MREGERROR_TEXT_SIZE, "Unknown regular expression error code %d", errcode);
  return text;
}

extern "C" void mregfree(regex_t *preg) {
  regfree(preg);
  std::free(preg);
}
