// The "C" locale for regular-expression work, shared by the rule engine and
// the regex wrappers of module rx.
#ifndef C_LOCALE_H
#define C_LOCALE_H

#include <locale.h>

// Patterns are compiled and matched under the "C" locale, so that every byte
// is one character whatever locale the process runs in (the Lisp runtime
// takes its locale from the environment, often a UTF-8 one). The locale
// object is made once; when it cannot be made the process locale stays.
inline locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the thread to the "C" locale at the first enter() (later calls do
// nothing), or at once when made with true, and back to the locale it had
// before when it goes out of scope.
class CLocaleSwitch {
 public:
  explicit CLocaleSwitch(bool now = false) {
    if (now) enter();
  }
  ~CLocaleSwitch() {
    if (saved_) uselocale(saved_);
  }
  CLocaleSwitch(const CLocaleSwitch &) = delete;
  CLocaleSwitch &operator=(const CLocaleSwitch &) = delete;

  void enter() {
    if (entered_) return;
    entered_ = true;
    if (c_locale()) saved_ = uselocale(c_locale());
  }

 private:
  bool entered_ = false;
  locale_t saved_ = static_cast<locale_t>(0);
};

#endif
