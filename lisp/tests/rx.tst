;; The regular-expression binding of module rx, through rx-ffi.lisp.

(progn (setf custom:*foreign-encoding* charset:iso-8859-1) t)
t

(multiple-value-bind (code preg) (rx:mregcomp "b(c+)d" rx:+reg-extended+)
  (defparameter *group* preg)
  (list code (typep preg 'ffi:foreign-address)))
(0 t)

;; The whole match in register 0, the group in register 1.
(multiple-value-list (rx:match *group* "abccde" 2))
(0 ((1 . 5) (2 . 4)))

;; A register beyond the pattern's groups is unset.
(multiple-value-list (rx:match *group* "abccde" 3))
(0 ((1 . 5) (2 . 4) (-1 . -1)))

(multiple-value-list (rx:match *group* "abde" 2))
(1 ((-2 . -2) (-2 . -2)))

;; With no registers asked for, the result still tells match from no match
;; and the register passed along stays as it was.
(multiple-value-list (rx:match *group* "abccde" 0))
(0 ((-2 . -2)))
(multiple-value-list (rx:match *group* "xyz" 0))
(1 ((-2 . -2)))

(rx:mregfree *group*)
nil

;; A caret matches at the first byte unless REG_NOTBOL says it is no line start.
(let ((preg (nth-value 1 (rx:mregcomp "^ab" rx:+reg-extended+))))
  (prog1 (list (rx:match preg "abc" 1 0)
               (rx:match preg "abc" 1 rx:+reg-notbol+))
    (rx:mregfree preg)))
(0 1)

;; Basic syntax: the parentheses are literal, \( \) make the group.
(let ((preg (nth-value 1 (rx:mregcomp "a\\(b*\\)c" 0))))
  (prog1 (list (multiple-value-list (rx:match preg "xabbc" 2))
               (rx:match preg "a(b)c" 1))
    (rx:mregfree preg)))
((0 ((1 . 5) (2 . 4))) 1)

;; Bytes above 127 are single characters, whatever the process locale.
(let ((preg (nth-value 1 (rx:mregcomp (tst:bytes 46 91 224 45 255 93 43) rx:+reg-extended+))))
  (prog1 (multiple-value-list (rx:match preg (tst:bytes 97 200 233 255 98) 1))
    (rx:mregfree preg)))
(0 ((1 . 4)))

;; A pattern that does not compile: the library's code, a record all the
;; same, its message, and the record released.
(multiple-value-bind (code preg) (rx:mregcomp "a(b" rx:+reg-extended+)
  (prog1 (list code (typep preg 'ffi:foreign-address) (rx:mregerror code preg))
    (rx:mregfree preg)))
(8 t "Unmatched ( or \\(")

;; NIL for the pattern is refused like a pattern that does not compile.
(multiple-value-bind (code preg) (rx:mregcomp nil rx:+reg-extended+)
  (prog1 (list code (typep preg 'ffi:foreign-address) (rx:mregerror code preg))
    (rx:mregfree preg)))
(2 t "Invalid regular expression")

(rx:mregerror rx:+reg-nomatch+ nil)
"No match"
(rx:mregerror 0 nil)
"Success"

;; Codes the library does not define give a text, never an abort.
(list (rx:mregerror 17 nil) (rx:mregerror -1 nil))
("Unknown regular expression error code 17" "Unknown regular expression error code -1")

;; The binding demands the registered calling conventions.
(tst:failure (ffi:def-call-out mregerror-512 (:name "mregerror")
               (:arguments (errcode ffi:int) (preg ffi:c-pointer))
               (:return-type ffi:c-string) (:language :c)))
"FFI::FIND-FOREIGN-FUNCTION: calling conventions for foreign function #<FOREIGN-FUNCTION \"mregerror\" #x...> conflict"

(tst:failure (ffi:def-call-out regexec-514 (:name "regexec")
               (:arguments (preg ffi:c-pointer))
               (:return-type ffi:c-string :malloc-free) (:language :c)))
"FFI::FIND-FOREIGN-FUNCTION: calling conventions for foreign function #<FOREIGN-FUNCTION \"regexec\" #x...> conflict"

(tst:failure (ffi:def-call-out mregfree-again (:name "mregfree")
               (:arguments (preg ffi:c-pointer)) (:return-type nil) (:language :c)))
:no-error
