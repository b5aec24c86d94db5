;; The module chain of the runtime: its own record, then rx and ordrulei.

(subseq (ext:module-info) 0 3)
("clisp" "rx" "ordrulei")

;; Neither module defines Lisp functions or objects of its own.
(list (multiple-value-list (ext:module-info "rx"))
      (multiple-value-list (ext:module-info "ordrulei")))
(("rx" 0 0) ("ordrulei" 0 0))
