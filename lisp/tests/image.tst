;; Run in an image saved after ordrules-ffi.lisp and rx-ffi.lisp were loaded
;; and the engine used: the bindings work with no new declaration, and the
;; engine starts afresh.

(subseq (ext:module-info) 0 3)
("clisp" "rx" "ordrulei")

(list ordrules:ordrules-msg-logging ordrules:ordrules-msg-buffer
      ordrules:ordrules-msg-buffer-ptr ordrules:ordrules-string-buffer
      ordrules:ordrules-string-buffer-used-bytes)
(0 nil 0 "" 0)

;; The merge rule of the saving run is gone with the engine's state.
(list (ordrules:gen-mergekey "a") ordrules:ordrules-string-buffer
      ordrules:ordrules-string-buffer-used-bytes)
("a" "a" 1)

(list (ordrules:initialize 2)
      (ordrules:add-sort-rule 1 "ab" "x" 0 ordrules:+ruletype-string+)
      (ordrules:gen-sortkey "cabab" 1))
(2 0 "cxx")

(progn (setf ordrules:ordrules-msg-logging 1)
       (ordrules:clear-msg-log)
       (list (ordrules:add-merge-rule "c" "d" 0 ordrules:+ruletype-char+)
             (ordrules:msg-log)))
(0 "Mappings: add (merge-rule `c' `d' :char).
")

(multiple-value-bind (code preg) (rx:mregcomp "(x)y" rx:+reg-extended+)
  (prog1 (list code (multiple-value-list (rx:match preg "axy" 2)))
    (rx:mregfree preg)))
(0 (0 ((1 . 3) (1 . 2))))
