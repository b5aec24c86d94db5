;; Saves an image after binding the engine and regex names and using them,
;; so the image holds the bindings but none of the engine's state:
;;   lisp -M lispinit.mem -q -norc save-image.lisp FFI-DIR IMAGE
(defvar *ffi-dir* (first ext:*args*))
(defvar *image* (second ext:*args*))
(load (merge-pathnames "ordrules-ffi.lisp" *ffi-dir*) :verbose nil)
(load (merge-pathnames "rx-ffi.lisp" *ffi-dir*) :verbose nil)
(setf ordrules:ordrules-msg-logging 1)
(ordrules:add-merge-rule "a" "b" 0 ordrules:+ruletype-char+)
(ordrules:gen-mergekey "a")
(ext:saveinitmem *image* :quiet t :verbose nil)
