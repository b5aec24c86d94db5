/* Module table of the runtime `lisp`, read by the link kit's modules.c: the
   modules of this project first, then those of the base linking set, whose
   own list the build names in LISP_BASE_MODULES_H. */
MODULE(rx)
MODULE(ordrulei)
#include LISP_BASE_MODULES_H
