// Fuzz target of the rule engine: the input is a program of engine calls,
// as the Lisp side could make them, decoded byte by byte: initialize with
// small counts, sort and merge rules of every ruletype (invalid ones
// included) with and without again, sort and merge keys of any bytes, the
// trace switch on and off, and the Lisp side's resets of the log (its
// length to 0 or lowered, its pointer to null with the block released).
//
// After every call the target checks what must hold: the key is
// NUL-terminated within the 1024 bytes of the output buffer, equal to the
// returned copy and to ordrules_string_buffer_used_bytes, the same with the
// trace switch on and off, and the key itself where no rule can apply; the
// results of the rule-adding calls; and the log: consistent bookkeeping, and
// exactly the "ORDRULES: " lines due while the switch is off, with the
// trace lines framed as documented while it is on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ordrules_internal.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "fuzz_engine: invariant violated: %s\n", what);
    abort();
  }
}

const char IMPLICIT_INIT[] =
    "ORDRULES: Performing implicit initialization.\n"
    "ORDRULES: Initializing 8 Sort Tables.\n";

// Reads the program from the fuzz input; past its end every read gives 0.
class Program {
 public:
  Program(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ == end_; }
  uint8_t byte() { return p_ == end_ ? 0 : *p_++; }

  // A text: a length byte below 0xF0 and that many bytes; or 0xF0 + k, a
  // short piece, repeated to 64 + 80 * k bytes (up to 1264), for long keys
  // and long rule sides. A NUL byte ends the text as C sees it.
  std::string text() {
    uint8_t b = byte();
    if (b < 0xF0) return bytes(b);
    size_t want = 64 + static_cast<size_t>(b - 0xF0) * 80;
    std::string piece = bytes(byte() % 16 + 1);
    if (piece.empty()) piece = "a";
    std::string s;
    while (s.size() < want) s += piece;
    s.resize(want);
    return s;
  }

 private:
  std::string bytes(size_t n) {
    std::string s;
    while (n-- && p_ != end_) s.push_back(static_cast<char>(*p_++));
    return s;
  }
  const uint8_t *p_;
  const uint8_t *end_;
};

// What the target knows of the engine's state.
struct Model {
  bool tables_exist = false;
  int tables = 0;
  int sort_rules[16] = {};  // rules added per sort table (counts up to 16 tables)
  int merge_rules = 0;
  bool log_lowered = false;  // ptr lowered since the last append
};

// The log text appended since a mark, and checks of its bookkeeping.
struct LogMark {
  const char *block = ordrules_msg_buffer;
  int ptr = ordrules_msg_buffer_ptr;

  std::string appended() const {
    if (!ordrules_msg_buffer) return std::string();  // the length may be stale
    int from = block ? ptr : 0;
    check(ordrules_msg_buffer_ptr >= from, "the log shrank");
    return std::string(ordrules_msg_buffer + from, static_cast<size_t>(ordrules_msg_buffer_ptr - from));
  }
};

void check_log_bookkeeping(Model &model, const LogMark &mark) {
  if (!ordrules_msg_buffer) return;
  const int size = ordrules_test_log_block_size();
  const int avail = ordrules_test_log_free_room();
  const int ptr = ordrules_msg_buffer_ptr;
  check(size >= 1024 && size % 1024 == 0 && ((size / 1024) & (size / 1024 - 1)) == 0,
        "the log block is not 1024 times a power of two");
  check(ptr >= 0 && ptr < size && avail >= 0 && avail <= size - ptr - 1,
        "the log length or free room is out of the block");
  bool appended = ordrules_msg_buffer != mark.block || ptr != mark.ptr;
  if (appended) model.log_lowered = false;
  if (!model.log_lowered) {
    // The text before the mark was checked when it was appended.
    const int from = ordrules_msg_buffer == mark.block ? mark.ptr : 0;
    check(ordrules_msg_buffer[ptr] == '\0', "the log text is not NUL-terminated at its length");
    check(from > ptr || !memchr(ordrules_msg_buffer + from, '\0', static_cast<size_t>(ptr - from)),
          "the log holds a NUL inside its text");
  }
}

bool starts_with(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}
bool ends_with(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Strips the implicit initialization from the front of a log part when it
// was due, and checks that it is there exactly then.
std::string after_implicit_init(const std::string &log, bool due) {
  if (!due) {
    check(!starts_with(log, "ORDRULES: Performing"), "an implicit initialization that was not due");
    return log;
  }
  check(starts_with(log, IMPLICIT_INIT), "the implicit initialization is missing from the log");
  return log.substr(sizeof IMPLICIT_INIT - 1);
}

std::string c_text(const std::string &s) { return std::string(s.c_str()); }

// With FUZZ_ENGINE_TRACE set in the environment, the calls of each program
// are shown on standard error, as a C-like listing for a regression test.
const bool show_calls = getenv("FUZZ_ENGINE_TRACE") != nullptr;

std::string quoted(const std::string &s) {
  std::string q = "\"";
  for (unsigned char c : c_text(s)) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      q += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x\"\"", c);
      q += hex;
    }
  }
  return q + "\"";
}

// One key generation; returns the key and checks the output buffer.
std::string generate(bool sort, const std::string &key, int run) {
  const std::string before = key;
  char *result = sort ? gen_sortkey(key.c_str(), run) : gen_mergekey(key.c_str());
  check(result != nullptr, "no key returned");
  check(key == before, "the key was changed");
  const void *nul = memchr(ordrules_string_buffer, '\0', OUTPUT_BUFFER_SIZE);
  check(nul != nullptr, "the output buffer holds no NUL within 1024 bytes");
  const size_t n = static_cast<size_t>(static_cast<const char *>(nul) - ordrules_string_buffer);
  check(static_cast<size_t>(ordrules_string_buffer_used_bytes) == n,
        "ordrules_string_buffer_used_bytes disagrees with the buffer");
  check(strlen(result) == n && memcmp(result, ordrules_string_buffer, n) == 0,
        "the returned key differs from the buffer");
  std::string text(result);
  free(result);
  return text;
}

void gen_key(Model &model, bool sort, const std::string &key, int run) {
  const bool due = sort && !model.tables_exist;
  const LogMark mark;
  const std::string result = generate(sort, key, run);
  if (sort && !model.tables_exist) {
    model.tables_exist = true;
    model.tables = 8;
    memset(model.sort_rules, 0, sizeof model.sort_rules);
  }
  std::string log = after_implicit_init(mark.appended(), due);
  check_log_bookkeeping(model, mark);

  if (ordrules_msg_logging) {
    std::string line = sort ? "Mappings: (sort-mapping `" + c_text(key) + "' :run " +
                                  std::to_string(run) + ") -> `" + result + "'.\n\n"
                            : "Mappings: (merge-mapping `" + c_text(key) + "') -> `" + result + "'.\n\n";
    check(ends_with(log, line), "the key trace line is wrong");
    log.resize(log.size() - line.size());
    check(log.empty() || starts_with(log, "Mappings: (compare `"), "a stray text before the key trace line");
  } else {
    check(log.empty(), "the log grew while the trace switch was off");
  }

  // Where no rule can apply, the key stands as it is, cut to 1023 bytes.
  const bool in_range = !sort || (run >= 0 && run < model.tables);
  const int rules = !sort ? model.merge_rules : in_range && run < 16 ? model.sort_rules[run] : 0;
  if (!in_range || rules == 0) {
    check(result == c_text(key).substr(0, OUTPUT_BUFFER_SIZE - 1), "a key without rules was changed");
  }

  // The same key with the trace switch the other way round.
  const int logging = ordrules_msg_logging;
  ordrules_msg_logging = !logging;
  const LogMark again;
  check(generate(sort, key, run) == result, "the key depends on the trace switch");
  check_log_bookkeeping(model, again);
  ordrules_msg_logging = logging;
}

// Whether the C library's regcomp compiles a left side in bounded time and
// memory. It does not for every text: its automaton grows with the square of
// the number of anchors ("^" repeated 1024 times takes 1.4 GB), it copies the
// operand of every "+" and of every repeat count, so that nested ones
// multiply ("((a{99}){99}){99}" takes 200 MB, "a" and 31 "+" more than 4 GB),
// and its time grows steeply with stacked operators ("z" and 93 "*" take 2 s,
// 20 s under the sanitizers; "a*" and 5 "+" take 9 s, 6 "+" more than a
// minute). That is the library's own, as reachable through the rx module as
// through a rule, so the programs keep to left sides of at most 126 bytes
// (the length for which the engine's rule records were first laid out) with
// at most 16 repetition operators, of them at most 4 "+", whose copies, were
// they all nested, would stay below 100000.
bool regcomp_is_bounded(const std::string &left) {
  const std::string text = c_text(left);
  if (text.size() > 126) return false;
  double copies = 1;
  int operators = 0, pluses = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    operators += text[i] == '*' || text[i] == '+' || text[i] == '?' || text[i] == '{';
    pluses += text[i] == '+';
    if (text[i] == '+') copies *= 2;
    if (text[i] != '{') continue;
    long most = 1, n = 0;
    for (size_t j = i + 1; j < text.size() && text[j] != '}'; ++j) {
      n = text[j] >= '0' && text[j] <= '9' ? (n > 100000 ? n : n * 10 + (text[j] - '0')) : 0;
      if (n > most) most = n;
    }
    copies *= static_cast<double>(most);
  }
  return operators <= 16 && pluses <= 4 && copies < 100000;
}

void add(Model &model, bool sort, int run, const std::string &left, const std::string &right,
         int again, int ruletype) {
  if ((ruletype == 0 || ruletype == 2 || ruletype == 3) && !regcomp_is_bounded(left)) {
    if (show_calls) fprintf(stderr, "/* not made: regcomp could take unbounded work */\n");
    return;
  }
  const bool due = sort && !model.tables_exist;
  const LogMark mark;
  const int result = sort ? add_sort_rule(run, left.c_str(), right.c_str(), again, ruletype)
                          : add_merge_rule(left.c_str(), right.c_str(), again, ruletype);
  if (due) {
    model.tables_exist = true;
    model.tables = 8;
    memset(model.sort_rules, 0, sizeof model.sort_rules);
  }
  std::string log = after_implicit_init(mark.appended(), due);
  check_log_bookkeeping(model, mark);

  if (sort && (run < 0 || run >= model.tables)) {
    check(result == -1, "a run out of range is not refused with -1");
    check(log == "ORDRULES: add_sort_rule(): run is out of range.\n", "the out-of-range note is wrong");
    return;
  }
  if (ruletype < 0 || ruletype > 4) {
    check(result == RULE_TYPE_INVALID, "an invalid ruletype is not refused");
    check(log.empty(), "an invalid ruletype wrote to the log");
    return;
  }
  if (result == 0) {
    if (sort) {
      if (run < 16) ++model.sort_rules[run];
    } else {
      ++model.merge_rules;
    }
    if (ordrules_msg_logging) {
      std::string begin = std::string("Mappings: add (") + (sort ? "sort" : "merge") + "-rule `";
      std::string end = (sort ? " :run " + std::to_string(run) : std::string()) +
                        (again ? " :again" : "") + ").\n";
      check(starts_with(log, begin) && ends_with(log, end), "the trace line of an added rule is wrong");
    } else {
      check(log.empty(), "an added rule wrote to the log while the switch was off");
    }
    return;
  }
  // A left side that does not compile: only a regexp rule can fail, with a
  // code of the regex library.
  check(result > 0 && result <= REG_ERPAREN, "a rule was refused with an unknown code");
  check(result == REG_ESPACE || ruletype == 2 || ruletype == 3 || ruletype == 0,
        "a char or string rule was refused");
  if (ordrules_msg_logging)
    check(starts_with(log, "Regular Expression Error: ") && ends_with(log, "\n"),
          "the regular expression error line is wrong");
  else
    check(log.empty(), "a refused rule wrote to the log while the switch was off");
}

void run_program(Program &prog) {
  Model model;
  int steps = 0;
  while (!prog.done() && ++steps <= 64) {
    const uint8_t op = prog.byte();
    switch (op % 11) {
      case 0: {  // initialize
        const int n = prog.byte() % 12 - 2;
        const bool had = model.tables_exist;
        const LogMark mark;
        if (show_calls) fprintf(stderr, "initialize(%d);\n", n);
        const int result = initialize(n);
        check(result == (n < 0 ? 0 : n), "initialize returned another count");
        std::string expected = std::string(had ? "ORDRULES: Removing old Sort-Tables!\n" : "") +
                               "ORDRULES: Initializing " + std::to_string(result) + " Sort Tables.\n";
        check(mark.appended() == expected, "the notes of initialize are wrong");
        check_log_bookkeeping(model, mark);
        model.tables_exist = true;
        model.tables = result;
        memset(model.sort_rules, 0, sizeof model.sort_rules);
        break;
      }
      case 1:
      case 2:
      case 3: {  // a rule: sort (1) or merge (2, 3)
        const uint8_t flags = prog.byte();
        const int run = prog.byte() % 12 - 2;
        const int again = flags & 1;
        const int ruletype = (flags >> 1) % 7 - 1;  // -1 to 5: two invalid ones
        const std::string left = prog.text();
        const std::string right = prog.text();
        if (show_calls && op % 11 == 1)
          fprintf(stderr, "add_sort_rule(%d, %s, %s, %d, %d);\n", run, quoted(left).c_str(),
                  quoted(right).c_str(), again, ruletype);
        else if (show_calls)
          fprintf(stderr, "add_merge_rule(%s, %s, %d, %d);\n", quoted(left).c_str(),
                  quoted(right).c_str(), again, ruletype);
        add(model, op % 11 == 1, run, left, right, again, ruletype);
        break;
      }
      case 4:
      case 5: {  // a sort key
        const int run = prog.byte() % 12 - 2;
        const std::string key = prog.text();
        if (show_calls) fprintf(stderr, "gen_sortkey(%s, %d);\n", quoted(key).c_str(), run);
        gen_key(model, true, key, run);
        break;
      }
      case 6:
      case 7: {  // a merge key
        const std::string key = prog.text();
        if (show_calls) fprintf(stderr, "gen_mergekey(%s);\n", quoted(key).c_str());
        gen_key(model, false, key, 0);
        break;
      }
      case 8:  // the trace switch
        ordrules_msg_logging = prog.byte() & 1 ? (op >> 4) + 1 : 0;
        if (show_calls) fprintf(stderr, "ordrules_msg_logging = %d;\n", ordrules_msg_logging);
        break;
      case 9: {  // the Lisp side lowers the log length (to 0 for a 0 byte)
        const uint8_t b = prog.byte();
        if (ordrules_msg_buffer_ptr > 0) {
          ordrules_msg_buffer_ptr = b ? b % (ordrules_msg_buffer_ptr + 1) : 0;
          if (show_calls) fprintf(stderr, "ordrules_msg_buffer_ptr = %d;\n", ordrules_msg_buffer_ptr);
          model.log_lowered = true;
        }
        break;
      }
      case 10: {  // the Lisp side drops the log: pointer to null (and the length
                  // to 0 for an odd byte), then it releases the block
        char *block = ordrules_msg_buffer;
        ordrules_msg_buffer = nullptr;
        if (prog.byte() & 1) ordrules_msg_buffer_ptr = 0;
        if (show_calls) fprintf(stderr, "ordrules_msg_buffer = NULL;  /* ptr %d */\n", ordrules_msg_buffer_ptr);
        free(block);
        model.log_lowered = false;
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Program prog(data, size);
  run_program(prog);
  ordrules_test_reset();
  return 0;
}
