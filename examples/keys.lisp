;;;; keys.lisp: the rule engine driven as the index processor drives it.
;;;;
;;;;   lisp -M lispinit.mem -q -norc keys.lisp FFI STYLE RAW KEYS LOG
;;;;
;;;; FFI is the file of the engine's foreign declarations (ordrules-ffi.lisp),
;;;; STYLE a style file written by stylgen, RAW the raw index entries written
;;;; by tex2kvr; KEYS and LOG receive the keys and the engine's log. The
;;;; merge-rule and sort-rule forms of the style file are handed to the engine
;;;; with the trace switch on; then every key level of every entry is written
;;;; to KEYS as the list (key merge-key sort-key-of-pass-0), one line each.
;;;;
;;;; The runtime reads a file name as a pathname, in which * and ? are
;;;; wildcards, and cannot open a file whose name holds them. So
;;;; scripts/road gives the runtime keys.lisp on standard input and every
;;;; file as an open descriptor, /dev/fd/N:
;;;;
;;;;   lisp -M lispinit.mem -q -norc - /dev/fd/3 ... /dev/fd/7 <keys.lisp 3<FFI ...
;;;;
;;;; and the program only opens its files, the FFI file too, which it loads
;;;; from the open stream: LOAD and TRUENAME would follow the link to the
;;;; file's own name.
;;;;
;;;; The engine's log grows by about 2.4 KB for every key level, and the trace
;;;; of one key with the square of its length, while a Lisp string holds at
;;;; most 2^22 characters. So the log is written out as it grows: after an
;;;; entry whose keys have filled it past LOG-DRAIN-BYTES, it is copied to LOG
;;;; in pieces of at most LOG-PIECE-BYTES and emptied, and the next line of
;;;; the engine starts the buffer again.
;;;;
;;;; The runtime's file streams cost much for each call, so the key lines are
;;;; gathered in a string stream and written out once they pass
;;;; KEYS-FLUSH-CHARS; and the functions are compiled, since the interpreter
;;;; would expand their macros afresh at every call.

;; Texts are bytes, in the files and across the foreign interface.
(setf custom:*foreign-encoding* charset:iso-8859-1
      custom:*default-file-encoding* charset:iso-8859-1)

(with-open-file (in (first ext:*args*))
  (load in))

(defconstant log-piece-bytes 65536
  "The most log text copied into one Lisp byte vector.")
(defconstant log-drain-bytes 1048576
  "The log length past which it is written out after an entry.")
(defconstant keys-flush-chars 65536
  "The length of the gathered key texts past which their lines are written out.")

(defun write-log (out)
  "Writes the engine's log text to the byte stream OUT, piece by piece, and
empties the log."
  (let ((text ordrules:ordrules-msg-buffer)
        (length ordrules:ordrules-msg-buffer-ptr))
    (when (and text (plusp length))
      (loop for start from 0 below length by log-piece-bytes
            for size = (min log-piece-bytes (- length start))
            do (write-sequence (ffi:memory-as text (ffi:parse-c-type
                                                    `(ffi:c-array ffi:uint8 ,size))
                                              start)
                               out))
      (ordrules:clear-msg-log))))

(defun rule-type (options)
  "The engine's ruletype for the kind keyword among OPTIONS; 0 lets it choose."
  (cond ((member :string options) ordrules:+ruletype-string+)
        ((member :bregexp options) ordrules:+ruletype-bregexp+)
        ((member :eregexp options) ordrules:+ruletype-eregexp+)
        ((member :char options) ordrules:+ruletype-char+)
        (t ordrules:+ruletype-auto+)))

(defun hand-over (form)
  "Hands a merge-rule or sort-rule form to the engine; a sort rule goes to
pass 0 unless it says :run."
  (destructuring-bind (head left right &rest options) form
    (let* ((again (if (member :again options) 1 0))
           (type (rule-type options))
           (result (if (string= (symbol-name head) "MERGE-RULE")
                       (ordrules:add-merge-rule left right again type)
                       (ordrules:add-sort-rule (or (second (member :run options)) 0)
                                               left right again type))))
      (unless (zerop result)
        (format *error-output* "~&keys: rule ~S refused with code ~D~%" form result)))))

(defun rule-form-p (form)
  (and (consp form) (symbolp (first form))
       (member (symbol-name (first form)) '("MERGE-RULE" "SORT-RULE") :test #'string=)))

(defun hand-over-rules (style)
  "Hands every merge-rule and sort-rule form of the stream STYLE to the engine."
  (loop for form = (read style nil style) until (eq form style)
        when (rule-form-p form) do (hand-over form)))

(defun write-keys (raw keys log)
  "Writes a line (key merge-key sort-key-of-pass-0) to KEYS for every key level
of every entry of the stream RAW, and the engine's log to LOG as it fills."
  (let ((*print-pretty* nil)
        (lines (make-string-output-stream))
        (held 0))
    (loop for entry = (read raw nil raw) until (eq entry raw)
          do (dolist (level (getf (rest entry) :tkey))
               (let* ((key (first level))
                      (merge-key (ordrules:gen-mergekey key))
                      (sort-key (ordrules:gen-sortkey key 0)))
                 (prin1 (list key merge-key sort-key) lines)
                 (terpri lines)
                 (incf held (+ (length key) (length merge-key) (length sort-key)))))
             (when (> held keys-flush-chars)
               (write-string (get-output-stream-string lines) keys)
               (setf held 0))
             (when (> ordrules:ordrules-msg-buffer-ptr log-drain-bytes)
               (write-log log)))
    (write-string (get-output-stream-string lines) keys)))

(mapc #'compile '(write-log rule-type hand-over rule-form-p hand-over-rules write-keys))

(destructuring-bind (style-file raw-file keys-file log-file) (rest ext:*args*)
  (with-open-file (log log-file :direction :output :if-exists :supersede
                                :element-type '(unsigned-byte 8))
    (setf ordrules:ordrules-msg-logging 1)
    (with-open-file (style style-file)
      (hand-over-rules style))
    (write-log log)
    (with-open-file (raw raw-file)
      (with-open-file (keys keys-file :direction :output :if-exists :supersede)
        (write-keys raw keys log)))
    (write-log log)))
