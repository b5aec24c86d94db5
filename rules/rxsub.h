// Expansion of replacement templates: "&" and backslash-digit refer to match
// registers, a backslash escapes a backslash or "&", every other byte stands
// for itself.
#ifndef RXSUB_H
#define RXSUB_H

#include <regex.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Results of nrxsub and rxsub.
#define RXSUB_OK 0
#define RXSUB_BAD_ARGUMENT 1  // a null argument or no room; nothing written
#define RXSUB_NO_ROOM 2       // the expansion and its NUL need more than room bytes
#define RXSUB_SHORT_SOURCE 3  // source ends before the end of a copied register

// Writes the expansion of template over the ten registers, whose offsets
// count from source, and a NUL into output, never past its first room bytes.
int nrxsub(const char *template_text, const regmatch_t *registers, const char *source,
           char *output, size_t room);

// Bytes that the expansion needs, its NUL included; 0 for a null argument.
int rxsub_len(const char *template_text, const regmatch_t *registers);

// Expands into a fresh block of rxsub_len bytes stored through output (null
// when the allocation fails); the caller frees it.
int rxsub(const char *template_text, const regmatch_t *registers, const char *source,
          char **output);

// Writes as much of the expansion as fits in room - 1 bytes, then a NUL, as
// strlcpy does; returns the bytes written before the NUL (0 when room is 0,
// and then nothing is written).
size_t rxsub_cut(const char *template_text, const regmatch_t *registers, const char *source,
                 char *output, size_t room);

#ifdef __cplusplus
}
#endif

#endif
