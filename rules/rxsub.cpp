// Template expander of the rule engine: writes the replacement of a regexp
// match from its template and the match registers.
#include "rxsub.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

// One element of a template: a reference to a register, or a literal byte.
struct Element {
  int reg;    // 0 to 9 for a reference, -1 for a literal
  char byte;  // the literal byte
};

// Reads the element that starts at p and returns where the next one starts.
// "&" is register 0, a backslash before a digit that register, a backslash
// before a backslash or "&" that byte; any other backslash stands for itself.
const char *next_element(const char *p, Element &e) {
  e.reg = -1;
  if (*p == '&') {
    e.reg = 0;
    return p + 1;
  }
  if (*p == '\\') {
    char c = p[1];
    if (c >= '0' && c <= '9') {
      e.reg = c - '0';
      return p + 2;
    }
    if (c == '\\' || c == '&') {
      e.byte = c;
      return p + 2;
    }
    e.byte = '\\';
    return p + 1;
  }
  e.byte = *p;
  return p + 1;
}

// Length of a register, or -1 when it is unset. A register that ends before
// it starts counts as unset.
long register_length(const regmatch_t &r) {
  if (r.rm_so < 0 || r.rm_eo < 0 || r.rm_eo < r.rm_so) return -1;
  return static_cast<long>(r.rm_eo) - static_cast<long>(r.rm_so);
}

// Where a register's bytes start in source; a start beyond the end of source
// is taken as its NUL, so nothing past the end is read.
const char *register_start(const char *source, const regmatch_t &r) {
  size_t start = static_cast<size_t>(r.rm_so);
  return source + strnlen(source, start);
}

}  // namespace

extern "C" int nrxsub(const char *template_text, const regmatch_t *registers,
                      const char *source, char *output, size_t room) {
  if (!template_text || !registers || !source || !output || room == 0) return RXSUB_BAD_ARGUMENT;
  size_t w = 0;
  Element e;
  for (const char *p = template_text; *p;) {
    p = next_element(p, e);
    if (e.reg < 0) {
      if (w >= room) return RXSUB_NO_ROOM;
      output[w++] = e.byte;
      continue;
    }
    long len = register_length(registers[e.reg]);
    if (len < 0) continue;
    size_t n = static_cast<size_t>(len);
    if (n >= room - w) return RXSUB_NO_ROOM;  // w + n >= room, without overflow
    // Copied as strncpy does: the source's bytes, then NULs up to n.
    const char *from = register_start(source, registers[e.reg]);
    size_t have = strnlen(from, n);
    memcpy(output + w, from, have);
    memset(output + w + have, 0, n - have);
    w += n;
    if (n != 0 && have < n) return RXSUB_SHORT_SOURCE;
  }
  if (w >= room) return RXSUB_NO_ROOM;
  output[w] = '\0';
  return RXSUB_OK;
}

extern "C" int rxsub_len(const char *template_text, const regmatch_t *registers) {
  if (!template_text || !registers) return 0;
  long long count = 1;  // the NUL
  Element e;
  for (const char *p = template_text; *p;) {
    p = next_element(p, e);
    if (e.reg < 0) {
      ++count;
    } else {
      long len = register_length(registers[e.reg]);
      if (len > 0) count += len;
    }
    if (count > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(count);
}

extern "C" int rxsub(const char *template_text, const regmatch_t *registers, const char *source,
                     char **output) {
  if (!template_text || !registers || !source || !output) return RXSUB_BAD_ARGUMENT;
  size_t size = static_cast<size_t>(rxsub_len(template_text, registers));
  *output = static_cast<char *>(malloc(size));
  if (!*output) return RXSUB_BAD_ARGUMENT;
  return nrxsub(template_text, registers, source, *output, size);
}

extern "C" size_t rxsub_cut(const char *template_text, const regmatch_t *registers,
                            const char *source, char *output, size_t room) {
  if (!output || room == 0) return 0;
  size_t cap = room - 1;  // the last byte is kept for the NUL
  size_t w = 0;
  if (template_text && registers && source) {
    Element e;
    for (const char *p = template_text; *p && w < cap;) {
      p = next_element(p, e);
      if (e.reg < 0) {
        output[w++] = e.byte;
        continue;
      }
      long len = register_length(registers[e.reg]);
      if (len <= 0) continue;
      size_t want = static_cast<size_t>(len);
      if (want > cap - w) want = cap - w;
      const char *from = register_start(source, registers[e.reg]);
      size_t have = strnlen(from, want);
      memcpy(output + w, from, have);
      w += have;
      if (have < want) break;  // the source ends inside the register
    }
  }
  output[w] = '\0';
  return w;
}
