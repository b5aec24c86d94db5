// Fuzz target of the rule engine: the input is a program of engine calls,
// as the Lisp side could make them, decoded byte by byte: initialize with
// small counts, sort and merge rules of every ruletype (invalid ones
// included) with and without again, sort and merge keys of any bytes, null
// texts in place of keys and rule sides, the trace switch on and off, and
// the Lisp side's writes to the log variables (the length lowered, set to 0,
// below 0 or beyond the text; the pointer to null with the block released).
//
// After every call the target checks what must hold: the key is
// NUL-terminated within the 1024 bytes of the output buffer, equal to the
// returned copy and to ordrules_string_buffer_used_bytes, the same with the
// trace switch on and off, and the key itself where no rule can apply; the
// results of the rule-adding calls; and the log: consistent bookkeeping,
// exactly the "ORDRULES: " lines due while the switch is off, and while it
// is on a key's trace line last, behind nothing but "Mappings: (compare `"
// lines, and the "Mappings: add (" line of an added rule. Each program runs
// twice, with the engine's shortcuts on and off (ordrules_shortcuts.h), and
// every result and every log text must be the same in both runs.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "ordrules_internal.h"
#include "ordrules_test_hooks.h"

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
  bool log_lowered = false;  // the Lisp side wrote the length since the last append
  int log_length = 0;        // the length of the log text as the last append left it
};

// A hash of every result and log text of a run, for the comparison of the
// runs with the shortcuts on and off.
size_t transcript = 0;

void record(std::string_view text) {
  transcript = (transcript ^ std::hash<std::string_view>()(text)) * 0x100000001B3ull;
}

// The log text appended since a mark, and checks of its bookkeeping. An
// append begins at the length that the Lisp side left, taken within 0 and
// the length of the text (the lengths that the program writes below 0 or
// beyond the text differ from every length an append can leave).
struct LogMark {
  explicit LogMark(const Model &model)
      : block(ordrules_msg_buffer),
        ptr(ordrules_msg_buffer_ptr),
        from(!block ? 0 : ptr < 0 ? 0 : ptr > model.log_length ? model.log_length : ptr) {}
  const char *block;
  int ptr;
  // Where the text appended after the mark begins: 0 without a block at the
  // mark, else ptr within its bounds (a block that grew kept its text).
  int from;

  bool appended() const { return ordrules_msg_buffer != block || ordrules_msg_buffer_ptr != ptr; }
  // The text in place, valid until the next append (a trace can be long).
  std::string_view text() const {
    if (!ordrules_msg_buffer || !appended()) return std::string_view();
    check(ordrules_msg_buffer_ptr >= from, "the log shrank");
    std::string_view t(ordrules_msg_buffer + from, static_cast<size_t>(ordrules_msg_buffer_ptr - from));
    record(t);
    return t;
  }
};

void check_log_bookkeeping(Model &model, const LogMark &mark) {
  if (!ordrules_msg_buffer) return;
  if (!mark.appended() && model.log_lowered) return;  // the length is the Lisp side's
  const int size = ordrules_test_log_block_size();
  const int avail = ordrules_test_log_free_room();
  const int ptr = ordrules_msg_buffer_ptr;
  check(size >= 1024 && size % 1024 == 0 && ((size / 1024) & (size / 1024 - 1)) == 0,
        "the log block is not 1024 times a power of two");
  check(ptr >= 0 && ptr < size && avail >= 0 && avail <= size - ptr - 1,
        "the log length or free room is out of the block");
  if (!mark.appended()) return;
  model.log_lowered = false;
  model.log_length = ptr;
  // The text before the mark was checked when it was appended.
  check(ordrules_msg_buffer[ptr] == '\0', "the log text is not NUL-terminated at its length");
  check(!memchr(ordrules_msg_buffer + mark.from, '\0', static_cast<size_t>(ptr - mark.from)),
        "the log holds a NUL inside its text");
}

// The log may grow to LOG_LIMIT bytes (8 MiB): the trace of a key whose rules
// re-scan a growing text can run to gigabytes. Before every call the target
// empties a log longer than a quarter of that, as the Lisp side does; a key
// generation that leaves it longer than half of it may have had an append
// dropped (no single append is that long), and its log text is not checked.
const int LOG_LIMIT = 1 << 23;

bool log_overflowed(Model &model, int beyond) {
  if (!ordrules_msg_buffer || ordrules_msg_buffer_ptr < beyond) return false;
  ordrules_msg_buffer_ptr = 0;
  model.log_lowered = true;
  return true;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Strips the implicit initialization from the front of a log part when it
// was due, and checks that it is there exactly then.
std::string_view after_implicit_init(std::string_view log, bool due) {
  if (!due) {
    check(!starts_with(log, "ORDRULES: Performing"), "an implicit initialization that was not due");
    return log;
  }
  check(starts_with(log, IMPLICIT_INIT), "the implicit initialization is missing from the log");
  return log.substr(sizeof IMPLICIT_INIT - 1);
}

std::string c_text(const std::string &s) { return std::string(s.c_str()); }

// With FUZZ_ENGINE_TRACE set in the environment, the calls of each program
// are shown on standard error, as a C-like listing for a regression test
// (once, for the run with the shortcuts on).
const bool trace_calls = getenv("FUZZ_ENGINE_TRACE") != nullptr;
bool show_calls = false;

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

// One key generation (of a null key for null_key); returns the key and
// checks the output buffer.
std::string generate(bool sort, const std::string &key, int run, bool null_key) {
  const std::string before = key;
  const char *text = null_key ? nullptr : key.c_str();
  char *result = sort ? gen_sortkey(text, run) : gen_mergekey(text);
  check(result != nullptr, "no key returned");
  check(key == before, "the key was changed");
  const void *nul = memchr(ordrules_string_buffer, '\0', OUTPUT_BUFFER_SIZE);
  check(nul != nullptr, "the output buffer holds no NUL within 1024 bytes");
  const size_t n = static_cast<size_t>(static_cast<const char *>(nul) - ordrules_string_buffer);
  check(static_cast<size_t>(ordrules_string_buffer_used_bytes) == n,
        "ordrules_string_buffer_used_bytes disagrees with the buffer");
  check(strlen(result) == n && memcmp(result, ordrules_string_buffer, n) == 0,
        "the returned key differs from the buffer");
  std::string returned(result);
  free(result);
  record(returned);
  return returned;
}

// The log of a key generation: the implicit initialization when it was due;
// with the trace on, compare lines and last the key's own line; nothing
// else.
void check_key_log(Model &model, const LogMark &mark, std::string_view appended, bool due, bool sort,
                   const std::string &key, int run, const std::string &result) {
  std::string_view log = after_implicit_init(appended, due);
  check_log_bookkeeping(model, mark);

  if (ordrules_msg_logging) {
    std::string line = sort ? "Mappings: (sort-mapping `" + c_text(key) + "' :run " +
                                  std::to_string(run) + ") -> `" + result + "'.\n\n"
                            : "Mappings: (merge-mapping `" + c_text(key) + "') -> `" + result + "'.\n\n";
    check(ends_with(log, line), "the key trace line is wrong");
    log.remove_suffix(line.size());
    check(log.empty() || starts_with(log, "Mappings: (compare `"), "a stray text before the key trace line");
  } else {
    check(log.empty(), "the log grew while the trace switch was off");
  }
}

// A key generation with its checks; a null key is the empty key.
void gen_key(Model &model, bool sort, const std::string &given, int run, bool null_key = false) {
  const std::string key = null_key ? std::string() : given;
  const bool due = sort && !model.tables_exist;
  const LogMark mark(model);
  const std::string result = generate(sort, key, run, null_key);
  if (sort && !model.tables_exist) {
    model.tables_exist = true;
    model.tables = 8;
    memset(model.sort_rules, 0, sizeof model.sort_rules);
  }
  const std::string_view appended = mark.text();
  if (!log_overflowed(model, LOG_LIMIT / 2)) check_key_log(model, mark, appended, due, sort, key, run, result);

  // Where no rule can apply, the key stands as it is, cut to 1023 bytes.
  const bool in_range = !sort || (run >= 0 && run < model.tables);
  const int rules = !sort ? model.merge_rules : in_range && run < 16 ? model.sort_rules[run] : 0;
  if (!in_range || rules == 0) {
    check(result == c_text(key).substr(0, OUTPUT_BUFFER_SIZE - 1), "a key without rules was changed");
  }

  // The same key with the trace switch the other way round.
  const int logging = ordrules_msg_logging;
  ordrules_msg_logging = !logging;
  const LogMark again(model);
  check(generate(sort, key, run, null_key) == result, "the key depends on the trace switch");
  again.text();
  if (!log_overflowed(model, LOG_LIMIT / 2)) check_log_bookkeeping(model, again);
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
// through a rule, so the programs keep to left sides of at most 126 bytes,
// room enough for every construct of a pattern, with at most 16 repetition
// operators, of them at most 4 "+", whose copies, were they all nested,
// would stay below 100000.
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

// A rule added with its checks; null_side 1 passes a null left side, 2 a
// null right side.
void add(Model &model, bool sort, int run, const std::string &left, const std::string &right,
         int again, int ruletype, int null_side = 0) {
  if ((ruletype == 0 || ruletype == 2 || ruletype == 3) && !null_side && !regcomp_is_bounded(left)) {
    if (show_calls) fprintf(stderr, "/* not made: regcomp could take unbounded work */\n");
    return;
  }
  const bool due = sort && !model.tables_exist;
  const LogMark mark(model);
  const char *l = null_side == 1 ? nullptr : left.c_str();
  const char *r = null_side == 2 ? nullptr : right.c_str();
  const int result = sort ? add_sort_rule(run, l, r, again, ruletype) : add_merge_rule(l, r, again, ruletype);
  record(std::to_string(result));
  if (due) {
    model.tables_exist = true;
    model.tables = 8;
    memset(model.sort_rules, 0, sizeof model.sort_rules);
  }
  std::string_view log = after_implicit_init(mark.text(), due);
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
  if (null_side) {
    check(result == RULE_SIDE_MISSING, "a null side is not refused");
    check(log.empty(), "a null side wrote to the log");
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
    if (log_overflowed(model, LOG_LIMIT / 4) && show_calls) fprintf(stderr, "ordrules_msg_buffer_ptr = 0;\n");
    switch (op % 12) {
      case 0: {  // initialize
        const int n = prog.byte() % 12 - 2;
        const bool had = model.tables_exist;
        const LogMark mark(model);
        if (show_calls) fprintf(stderr, "initialize(%d);\n", n);
        const int result = initialize(n);
        check(result == (n < 0 ? 0 : n), "initialize returned another count");
        std::string expected = std::string(had ? "ORDRULES: Removing old Sort-Tables!\n" : "") +
                               "ORDRULES: Initializing " + std::to_string(result) + " Sort Tables.\n";
        check(mark.text() == expected, "the notes of initialize are wrong");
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
        if (show_calls && op % 12 == 1)
          fprintf(stderr, "add_sort_rule(%d, %s, %s, %d, %d);\n", run, quoted(left).c_str(),
                  quoted(right).c_str(), again, ruletype);
        else if (show_calls)
          fprintf(stderr, "add_merge_rule(%s, %s, %d, %d);\n", quoted(left).c_str(),
                  quoted(right).c_str(), again, ruletype);
        add(model, op % 12 == 1, run, left, right, again, ruletype);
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
      case 9: {  // the Lisp side writes the log length: 0 for a 0 byte, lowered
                 // for a byte below 0x80, below 0 up to 0xBF, else beyond
                 // every text
        const uint8_t b = prog.byte();
        if (b == 0)
          ordrules_msg_buffer_ptr = 0;
        else if (b < 0x80)
          ordrules_msg_buffer_ptr = b % (model.log_length + 1);
        else if (b < 0xC0)
          ordrules_msg_buffer_ptr = b == 0x80 ? INT_MIN : 0x7F - b;
        else
          ordrules_msg_buffer_ptr = INT_MAX - (b - 0xC0);
        if (show_calls) fprintf(stderr, "ordrules_msg_buffer_ptr = %d;\n", ordrules_msg_buffer_ptr);
        model.log_lowered = true;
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
      case 11: {  // a null text for a key or a rule's side
        const uint8_t which = prog.byte();
        const int run = prog.byte() % 12 - 2;
        if (which % 4 < 2) {
          if (show_calls && which % 2 == 0) fprintf(stderr, "gen_sortkey(NULL, %d);\n", run);
          if (show_calls && which % 2 == 1) fprintf(stderr, "gen_mergekey(NULL);\n");
          gen_key(model, which % 2 == 0, std::string(), which % 2 == 0 ? run : 0, true);
        } else {
          const bool sort = which & 4;
          const int null_side = which % 4 - 1;  // 1 left, 2 right
          const int ruletype = (which >> 3) % 5;
          const std::string other = prog.text();
          if (show_calls)
            fprintf(stderr, "add_%s_rule(%s%s, %s, 0, %d);\n", sort ? "sort" : "merge",
                    sort ? (std::to_string(run) + ", ").c_str() : "",
                    null_side == 1 ? "NULL" : quoted(other).c_str(), null_side == 2 ? "NULL" : quoted(other).c_str(),
                    ruletype);
          add(model, sort, run, other, other, 0, ruletype, null_side);
        }
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  uint64_t with_shortcuts = 0;
  for (int shortcuts : {1, 0}) {
    transcript = 0xCBF29CE484222325ull;
    ordrules_test_reset();
    ordrules_test_shortcuts(shortcuts);
    ordrules_test_log_block_limit(LOG_LIMIT);
    show_calls = trace_calls && shortcuts;
    Program prog(data, size);
    run_program(prog);
    if (shortcuts)
      with_shortcuts = transcript;
    else
      check(transcript == with_shortcuts, "the shortcuts changed a result or a log text");
  }
  ordrules_test_reset();
  return 0;
}
