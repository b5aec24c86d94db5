// The engine's log: one growing text in memory that the Lisp side reads in
// place, and the appends through which the rest of the engine writes it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ordrules_internal.h"

extern "C" {
int ordrules_msg_logging = 0;
char *ordrules_msg_buffer = nullptr;
int ordrules_msg_buffer_ptr = 0;
}

// Size of the first log block; the block doubles from there.
#define LOG_FIRST_BLOCK 1024

// The largest log block: the doubling stops before the size would pass
// INT_MAX (limit_log_block lowers it, for the tests).
#define LOG_LARGEST_BLOCK (static_cast<size_t>(1) << 30)

static int ordrules_msg_buffer_len = LOG_FIRST_BLOCK;  // size of the block
static size_t log_block_max = LOG_LARGEST_BLOCK;
static int ordrules_msg_buffer_avail = 0;  // free bytes counted behind the text and its NUL
// The length of the text as the last append left it. The Lisp side may
// lower ordrules_msg_buffer_ptr, but a length beyond this one is no text.
static int log_length_written = 0;

// The length at which the next append begins: ordrules_msg_buffer_ptr as
// the Lisp side left it, below 0 taken as 0 and beyond the length that the
// engine last wrote taken as that length, so that the text stays inside
// the block.
static int append_position() {
  int ptr = ordrules_msg_buffer_ptr;
  if (ptr < 0) ptr = 0;
  if (ptr > log_length_written) ptr = log_length_written;
  return ordrules_msg_buffer_ptr = ptr;
}

// Makes room for n more bytes of text behind ordrules_msg_buffer_ptr.
// Allocates the first block (of the current size) when there is none, and
// doubles the block until the text, n bytes and a NUL fit. Returns false,
// leaving the log as it was, when the block cannot be allocated or grown or
// would grow beyond log_block_max.
static bool log_make_room(size_t n) {
  if (!ordrules_msg_buffer) {
    char *block = static_cast<char *>(engine_malloc(static_cast<size_t>(ordrules_msg_buffer_len)));
    if (!block) return false;
    block[0] = '\0';
    ordrules_msg_buffer = block;
    ordrules_msg_buffer_ptr = log_length_written = 0;
    ordrules_msg_buffer_avail = ordrules_msg_buffer_len - 1;
  }
  const int ptr = append_position();
  if (static_cast<size_t>(ordrules_msg_buffer_avail) >= n) return true;
  size_t need = static_cast<size_t>(ptr) + n + 1;
  size_t len = static_cast<size_t>(ordrules_msg_buffer_len);
  while (len < need) {
    if (len > log_block_max / 2) return false;
    len *= 2;
  }
  char *block = static_cast<char *>(engine_realloc(ordrules_msg_buffer, len));
  if (!block) return false;
  ordrules_msg_buffer = block;
  ordrules_msg_buffer_len = static_cast<int>(len);
  ordrules_msg_buffer_avail = ordrules_msg_buffer_len - ptr - 1;
  return true;
}

// Whether the log block is as large as it may grow.
static bool log_at_largest_block() {
  return ordrules_msg_buffer && static_cast<size_t>(ordrules_msg_buffer_len) >= log_block_max;
}

extern "C" void logs(const char *text) {
  size_t n;
  if (log_at_largest_block()) {
    // A block that cannot grow takes only a text that fits behind the text
    // it holds; a longer one is dropped without being measured in full.
    const size_t room = static_cast<size_t>(ordrules_msg_buffer_len - append_position() - 1);
    n = strnlen(text, room + 1);
    if (n > room) return;
  } else {
    n = strlen(text);
  }
  if (!log_make_room(n)) return;  // the text is dropped
  memcpy(ordrules_msg_buffer + ordrules_msg_buffer_ptr, text, n + 1);
  ordrules_msg_buffer_ptr += static_cast<int>(n);
  ordrules_msg_buffer_avail -= static_cast<int>(n);
  log_length_written = ordrules_msg_buffer_ptr;
}

extern "C" void logc(int c) {
  char text[2] = {static_cast<char>(c), '\0'};
  logs(text);
}

extern "C" void logi(int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  logs(text);
}

void limit_log_block(size_t bytes) { log_block_max = bytes; }

void reset_log() {
  log_block_max = LOG_LARGEST_BLOCK;
  free(ordrules_msg_buffer);
  ordrules_msg_buffer = nullptr;
  ordrules_msg_buffer_ptr = log_length_written = 0;
  ordrules_msg_buffer_len = LOG_FIRST_BLOCK;
  ordrules_msg_buffer_avail = 0;
  ordrules_msg_logging = 0;
}

int log_block_size() { return ordrules_msg_buffer_len; }
int log_free_room() { return ordrules_msg_buffer_avail; }
