// Wrappers that let a Lisp program own POSIX compiled patterns and error
// texts: each allocates its block with malloc, so the runtime can free it.
// They are built with hidden visibility, and these three names alone keep
// the default one, for the runtime to export.
#ifndef REGEXI_H
#define REGEXI_H

#include <regex.h>

#define REGEXI_PUBLISHED __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Size of every block that mregerror returns; the text is cut to one byte less.
enum { MREGERROR_TEXT_SIZE = 80 };

// Allocates a regex_t, stores its address (null when the allocation fails)
// through `out`, then compiles `pattern` into it under the "C" locale, so
// that the pattern and the texts matched against it are taken byte by byte,
// whatever the process locale. Returns regcomp's code, or
// REG_ESPACE when there was no memory for the record, or REG_BADPAT for a
// null pattern. The record is stored and belongs to the caller even when
// the pattern does not compile.
REGEXI_PUBLISHED int mregcomp(regex_t **out, const char *pattern, int cflags);

// Returns a malloc'ed block of MREGERROR_TEXT_SIZE bytes holding the message
// for `errcode`, or null when no memory is left. A code that the library
// does not define yields a text saying so.
REGEXI_PUBLISHED char *mregerror(int errcode, const regex_t *preg);

// Releases what regcomp built in `preg` and the record itself.
REGEXI_PUBLISHED void mregfree(regex_t *preg);

#ifdef __cplusplus
}
#endif

#endif
