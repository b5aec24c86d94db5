// Allocating wrappers around the C library's regcomp, regerror and regfree.
#include "regexi.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

// Patterns are compiled under the "C" locale, so that every byte is one
// character whatever locale the process runs in (the Lisp runtime takes its
// locale from the environment, often a UTF-8 one). The library fixes the
// character set of a pattern when it compiles it, so regexec then matches
// byte by byte too. Without the locale object the process locale is used.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// The library's codes run from REG_NOERROR to REG_ERPAREN; its regerror
// aborts the process for any other value.
bool known_code(int errcode) { return errcode >= REG_NOERROR && errcode <= REG_ERPAREN; }

}  // namespace

extern "C" int mregcomp(regex_t **out, const char *pattern, int cflags) {
  regex_t *preg = static_cast<regex_t *>(std::malloc(sizeof(regex_t)));
  *out = preg;
  if (preg == nullptr) return REG_ESPACE;
  locale_t saved = c_locale() ? uselocale(c_locale()) : static_cast<locale_t>(0);
  int code = regcomp(preg, pattern, cflags);
  if (saved) uselocale(saved);
  return code;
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
