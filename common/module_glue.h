// Shared glue of our runtime modules: the call flags of the foreign-function
// interface and the parts of a module that the runtime's module table
// expects but our modules leave empty. Include after clisp.h, inside
// extern "C".
#ifndef MODULE_GLUE_H
#define MODULE_GLUE_H

// Flags of the foreign-function interface.
enum : uintWL {
  FV_FLAGS_READ_WRITE = 0,   // a variable read and written in place
  FF_LANGUAGE_C = 512,       // C calling convention, nothing released
  FF_FLAG_MALLOC_FREE = 2,   // the returned text is freed after conversion
};

// A module without Lisp built-ins or objects: both tables hold nothing, the
// first init function and the fini function do nothing. The second init
// function, which registers the module's foreign names, is the module's own.
#define EMPTY_MODULE_GLUE(name)                                  \
  struct module__##name##__subr_tab_t {                          \
    VAROBJECTS_ALIGNMENT_DUMMY_DECL                              \
    subr_t subrs[1];                                             \
  } module__##name##__subr_tab;                                  \
  uintC module__##name##__subr_tab_size = 0;                     \
  subr_initdata_t module__##name##__subr_tab_initdata[1];        \
  gcv_object_t module__##name##__object_tab[1];                  \
  uintC module__##name##__object_tab_size = 0;                   \
  object_initdata_t module__##name##__object_tab_initdata[1];    \
  void module__##name##__init_function_1(module_t *) {}          \
  void module__##name##__fini_function(module_t *) {}

#endif
