;;;; Foreign declarations of the POSIX regular expressions that the runtime
;;;; `lisp` publishes through its module rx, with the flag values, result
;;;; codes and register layout of the C library it links.

(defpackage "RX"
  (:use "COMMON-LISP")
  (:export
   "MREGCOMP" "REGEXEC" "MREGERROR" "MREGFREE" "MATCH"
   "+REG-EXTENDED+" "+REG-ICASE+" "+REG-NEWLINE+" "+REG-NOSUB+"
   "+REG-NOTBOL+" "+REG-NOTEOL+" "+REG-NOMATCH+" "+REG-ESPACE+"))

(in-package "RX")

;;; Flags of MREGCOMP.
(defconstant +reg-extended+ 1)
(defconstant +reg-icase+ 2)
(defconstant +reg-newline+ 4)
(defconstant +reg-nosub+ 8)
;;; Flags of REGEXEC.
(defconstant +reg-notbol+ 1)
(defconstant +reg-noteol+ 2)
;;; Result codes besides 0 (success) and the compile errors.
(defconstant +reg-nomatch+ 1)
(defconstant +reg-espace+ 12)

;;; Returns the library's code and the compiled record, which is the caller's
;;; until MREGFREE, also when the code is not 0 (NIL when out of memory).
(ffi:def-call-out mregcomp
  (:name "mregcomp")
  (:arguments (preg (ffi:c-ptr ffi:c-pointer) :out)
              (pattern ffi:c-string) (cflags ffi:int))
  (:return-type ffi:int)
  (:language :c))

;;; A register is two ints, the start and end offsets, -1 for a group that
;;; took no part; PMATCH addresses NMATCH of them.
(ffi:def-call-out regexec
  (:name "regexec")
  (:arguments (preg ffi:c-pointer) (string ffi:c-string)
              (nmatch ffi:uint) (pmatch ffi:c-pointer) (eflags ffi:int))
  (:return-type ffi:int)
  (:language :c))

(ffi:def-call-out mregerror
  (:name "mregerror")
  (:arguments (errcode ffi:int) (preg ffi:c-pointer))
  (:return-type ffi:c-string :malloc-free)
  (:language :c))

(ffi:def-call-out mregfree
  (:name "mregfree")
  (:arguments (preg ffi:c-pointer))
  (:return-type nil)
  (:language :c))

(defun match (preg text nmatch &optional (eflags 0))
  "Runs REGEXEC with NMATCH registers; returns its code and the registers as
a list of (start . end). Registers start as (-2 . -2), so one that REGEXEC
leaves alone shows; with NMATCH 0 one such register is passed and returned."
  (let ((count (max nmatch 1)))
    (ffi:with-foreign-object (registers `(ffi:c-array ffi:int ,(* 2 count))
                                        (make-array (* 2 count) :initial-element -2))
      (let ((code (regexec preg text nmatch (ffi:foreign-address registers) eflags))
            (offsets (ffi:foreign-value registers)))
        (values code
                (loop for i below count
                      collect (cons (aref offsets (* 2 i))
                                    (aref offsets (1+ (* 2 i))))))))))
