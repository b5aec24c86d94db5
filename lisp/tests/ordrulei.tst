;; The rule engine through module ordrulei, bound by ordrules-ffi.lisp, in a
;; fresh process: the engine's state carries from one form to the next.

(progn (setf custom:*foreign-encoding* charset:iso-8859-1) t)
t

;; Every start begins with an empty engine.
(list ordrules:ordrules-msg-logging ordrules:ordrules-msg-buffer
      ordrules:ordrules-msg-buffer-ptr ordrules:ordrules-string-buffer-used-bytes
      ordrules:ordrules-string-buffer)
(0 nil 0 0 "")

;;; Merge keys: the returned copy and the buffer agree.

;; Without rules a key comes back as it is, and no note is logged.
(list (ordrules:gen-mergekey "abc") (ordrules:msg-log))
("abc" "")

(ordrules:add-merge-rule "ae" "a" 0 ordrules:+ruletype-string+)
0

(list (ordrules:gen-mergekey "baer") ordrules:ordrules-string-buffer
      ordrules:ordrules-string-buffer-used-bytes)
("bar" "bar" 3)

;; The copy returned earlier stays; the buffer holds the newest key.
(let ((first (ordrules:gen-mergekey "aerae")))
  (list first (ordrules:gen-mergekey "") ordrules:ordrules-string-buffer
        ordrules:ordrules-string-buffer-used-bytes first))
("ara" "" "" 0 "ara")

;;; The trace switch.

(progn (setf ordrules:ordrules-msg-logging 1)
       (list (ordrules:add-merge-rule "x" "y" 0 ordrules:+ruletype-char+)
             (ordrules:msg-log)))
(0 "Mappings: add (merge-rule `x' `y' :char).
")

(progn (setf ordrules:ordrules-msg-logging 0)
       (list (ordrules:add-merge-rule "u" "v" 0 ordrules:+ruletype-char+)
             (ordrules:msg-log) ordrules:ordrules-msg-logging))
(0 "Mappings: add (merge-rule `x' `y' :char).
" 0)

;; The rule added with the trace off is in force all the same.
(ordrules:gen-mergekey "xu")
"yv"

;;; Reading and emptying the log.

(progn (ordrules:clear-msg-log)
       (list ordrules:ordrules-msg-buffer-ptr (ordrules:msg-log)
             (typep ordrules:ordrules-msg-buffer 'ffi:foreign-address)))
(0 "" t)

;; The next text starts the buffer again; notes are logged with the trace off.
(list (ordrules:initialize 3) (ordrules:msg-log) ordrules:ordrules-msg-buffer-ptr)
(3 "ORDRULES: Initializing 3 Sort Tables.
" 38)

;; Setting the pointer to null makes the engine start a new block.
(progn (setf ordrules:ordrules-msg-buffer nil)
       (list (ordrules:initialize 4) (ordrules:msg-log)
             (typep ordrules:ordrules-msg-buffer 'ffi:foreign-address)))
(4 "ORDRULES: Removing old Sort-Tables!
ORDRULES: Initializing 4 Sort Tables.
" t)

(list (ordrules:initialize 3) ordrules:ordrules-msg-buffer-ptr)
(3 148)

(progn (ordrules:clear-msg-log)
       (setf ordrules:ordrules-msg-logging 1)
       (list (ordrules:gen-mergekey "q") (ordrules:msg-log)))
("q" "Mappings: (merge-mapping `q') -> `q'.

")

(progn (ordrules:clear-msg-log)
       (list (ordrules:add-sort-rule 3 "a" "b" 0 ordrules:+ruletype-char+)
             (ordrules:msg-log)))
(-1 "ORDRULES: add_sort_rule(): run is out of range.
")

(progn (ordrules:clear-msg-log)
       (setf ordrules:ordrules-msg-logging 0)
       (list (ordrules:add-sort-rule 2 "b" "p" 0 ordrules:+ruletype-char+)
             (ordrules:gen-sortkey "abc" 2) (ordrules:gen-sortkey "abc" 0)
             (ordrules:msg-log)))
(0 "apc" "abc" "")

;; A pattern that does not compile: the library's code, and its message
;; while the trace is on.
(progn (setf ordrules:ordrules-msg-logging 1)
       (list (ordrules:add-merge-rule "a(b" "x" 0 ordrules:+ruletype-eregexp+)
             (ordrules:msg-log)))
(8 "Regular Expression Error: Unmatched ( or \\(
")

(progn (setf ordrules:ordrules-msg-logging 0) (ordrules:clear-msg-log) t)
t

;;; Bytes above 127 pass through unchanged, both ways.

(tst:codes (ordrules:gen-mergekey (tst:bytes 67 128 200 255)))
(67 128 200 255)

(list (ordrules:add-merge-rule (tst:bytes 233) "e" 0 ordrules:+ruletype-char+)
      (ordrules:add-merge-rule (tst:bytes 252) (tst:bytes 117 232) 0 ordrules:+ruletype-string+))
(0 0)

(list (tst:codes (ordrules:gen-mergekey (tst:bytes 233 116 252 255)))
      (tst:codes ordrules:ordrules-string-buffer)
      ordrules:ordrules-string-buffer-used-bytes)
((101 116 117 232 255) (101 116 117 232 255) 5)

;; The log carries them too.
(progn (setf ordrules:ordrules-msg-logging 1)
       (ordrules:gen-mergekey (tst:bytes 241))
       (setf ordrules:ordrules-msg-logging 0)
       (tst:codes (ordrules:msg-log)))
#.(tst:codes (format nil "Mappings: (merge-mapping `~C') -> `~:*~C'.~%~%" (code-char 241)))

;;; NIL for a text: the empty key, a refused rule, the runtime alive.

(progn (ordrules:clear-msg-log)
       (list (ordrules:gen-mergekey nil) (ordrules:gen-sortkey nil 0)
             (ordrules:add-merge-rule nil "x" 0 ordrules:+ruletype-string+)
             (ordrules:add-sort-rule 0 "x" nil 0 ordrules:+ruletype-auto+)
             (ordrules:msg-log)))
("" "" -3 -3 "")

;;; A log length below 0 or beyond the text counts as 0 or as the text's
;;; length: the next note is written inside the log.

(progn (ordrules:clear-msg-log)
       (ordrules:initialize 1)
       (setf ordrules:ordrules-msg-buffer-ptr -16)
       (ordrules:initialize 2)
       (ordrules:msg-log))
"ORDRULES: Removing old Sort-Tables!
ORDRULES: Initializing 2 Sort Tables.
"

(progn (setf ordrules:ordrules-msg-buffer-ptr 100000)
       (ordrules:initialize 1)
       (list ordrules:ordrules-msg-buffer-ptr (length (ordrules:msg-log))))
(148 148)

;;; Nothing of the engine but its published names can be reached from Lisp.

(tst:failure (ffi:def-call-out apply-rules (:name "apply_rules") (:library :default)
               (:arguments) (:return-type ffi:int) (:language :stdc)))
"FFI::FIND-FOREIGN-FUNCTION: no dynamic object named \"apply_rules\" in library :DEFAULT"

(tst:failure (ffi:def-c-var merge-rules (:name "MergeRules") (:library :default)
               (:type ffi:int)))
"FFI::FIND-FOREIGN-VARIABLE: no dynamic object named \"MergeRules\" in library :DEFAULT"
