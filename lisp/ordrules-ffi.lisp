;;;; Foreign declarations of the sort and merge rule engine, which the runtime
;;;; `lisp` publishes through its module ordrulei: five variables read and
;;;; written in place and five functions, each bound by its C name.
;;;;
;;;; Texts cross the interface as 8-bit bytes. A program that passes bytes
;;;; above 127 sets the foreign encoding to a single-byte one first:
;;;;   (setf custom:*foreign-encoding* charset:iso-8859-1)
;;;; (a symbol-macro: binding it with LET changes nothing).

(defpackage "ORDRULES"
  (:use "COMMON-LISP")
  (:export
   ;; the published variables
   "ORDRULES-STRING-BUFFER" "ORDRULES-STRING-BUFFER-USED-BYTES"
   "ORDRULES-MSG-LOGGING" "ORDRULES-MSG-BUFFER" "ORDRULES-MSG-BUFFER-PTR"
   ;; the published functions
   "INITIALIZE" "ADD-SORT-RULE" "ADD-MERGE-RULE" "GEN-SORTKEY" "GEN-MERGEKEY"
   ;; rule types, and reading the engine's log
   "+RULETYPE-AUTO+" "+RULETYPE-STRING+" "+RULETYPE-BREGEXP+"
   "+RULETYPE-EREGEXP+" "+RULETYPE-CHAR+"
   "MSG-LOG" "CLEAR-MSG-LOG"))

(in-package "ORDRULES")

;;; Text of the last generated key and its length in bytes.
(ffi:def-c-var ordrules-string-buffer
  (:name "ordrules_string_buffer")
  (:type (ffi:c-array-max ffi:character 1024)))
(ffi:def-c-var ordrules-string-buffer-used-bytes
  (:name "ordrules_string_buffer_used_bytes")
  (:type ffi:int))

;;; Trace switch: while non-zero the engine logs its "Mappings: " lines.
(ffi:def-c-var ordrules-msg-logging
  (:name "ordrules_msg_logging")
  (:type ffi:int))

;;; The log text (NIL until the first line) and its length in bytes. The
;;; block moves when it grows: take both afresh at every read.
(ffi:def-c-var ordrules-msg-buffer
  (:name "ordrules_msg_buffer")
  (:type ffi:c-pointer))
(ffi:def-c-var ordrules-msg-buffer-ptr
  (:name "ordrules_msg_buffer_ptr")
  (:type ffi:int))

;;; Values of RULETYPE for ADD-SORT-RULE and ADD-MERGE-RULE.
(defconstant +ruletype-auto+ 0)
(defconstant +ruletype-string+ 1)
(defconstant +ruletype-bregexp+ 2)
(defconstant +ruletype-eregexp+ 3)
(defconstant +ruletype-char+ 4)

;;; Discards the sort tables and creates TABLES empty ones; returns TABLES.
(ffi:def-call-out initialize
  (:name "initialize")
  (:arguments (tables ffi:int))
  (:return-type ffi:int)
  (:language :c))

;;; Return 0, -1 for a pass RUN without a sort table, -2 for a RULETYPE
;;; outside 0 to 4, -3 for NIL as a side, or the regex library's code for a
;;; pattern that does not compile. AGAIN is non-zero for :again.
(ffi:def-call-out add-sort-rule
  (:name "add_sort_rule")
  (:arguments (run ffi:int) (left ffi:c-string) (right ffi:c-string)
              (again ffi:int) (ruletype ffi:int))
  (:return-type ffi:int)
  (:language :c))
(ffi:def-call-out add-merge-rule
  (:name "add_merge_rule")
  (:arguments (left ffi:c-string) (right ffi:c-string)
              (again ffi:int) (ruletype ffi:int))
  (:return-type ffi:int)
  (:language :c))

;;; The key rewritten by the sort table of pass RUN, or by the merge table
;;; (NIL is the empty key). The engine returns a fresh block that the
;;; runtime frees once converted.
(ffi:def-call-out gen-sortkey
  (:name "gen_sortkey")
  (:arguments (key ffi:c-string) (run ffi:int))
  (:return-type ffi:c-string :malloc-free)
  (:language :c))
(ffi:def-call-out gen-mergekey
  (:name "gen_mergekey")
  (:arguments (key ffi:c-string))
  (:return-type ffi:c-string :malloc-free)
  (:language :c))

(defun msg-log ()
  "The engine's log text, read in place; \"\" while there is none."
  (let ((text ordrules-msg-buffer)
        (length ordrules-msg-buffer-ptr))
    (if (or (null text) (<= length 0))
        ""
        (ffi:memory-as text (ffi:parse-c-type
                             `(ffi:c-array ffi:character ,length))))))

(defun clear-msg-log ()
  "Empties the engine's log: its next line starts the buffer again."
  (setf ordrules-msg-buffer-ptr 0)
  (values))
