;;;; keys.lisp: the rule engine driven as the index processor drives it.
;;;;
;;;;   lisp -M lispinit.mem -q -norc keys.lisp FFI STYLE RAW KEYS LOG
;;;;
;;;; FFI is the file of the engine's foreign declarations (ordrules-ffi.lisp),
;;;; STYLE a style file written by stylgen, RAW the raw index entries written
;;;; by tex2kvr; KEYS and LOG receive the keys and the engine's log. The
;;;; merge-rule and sort-rule forms of the style file are handed to the engine
;;;; with the trace switch on; then every key level of every entry is written
;;;; to KEYS as the list (key merge-key sort-key-of-pass-0).

;; Texts are bytes, in the files and across the foreign interface.
(setf custom:*foreign-encoding* charset:iso-8859-1
      custom:*default-file-encoding* charset:iso-8859-1)

(load (first ext:*args*))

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

(defun read-forms (file)
  (with-open-file (in file)
    (loop for form = (read in nil in) until (eq form in) collect form)))

(setf ordrules:ordrules-msg-logging 1)
(dolist (form (read-forms (second ext:*args*)))
  (when (rule-form-p form) (hand-over form)))

(with-open-file (keys (fourth ext:*args*) :direction :output :if-exists :supersede)
  (dolist (entry (read-forms (third ext:*args*)))
    (dolist (level (getf (rest entry) :tkey))
      (let ((key (first level)))
        (prin1 (list key (ordrules:gen-mergekey key) (ordrules:gen-sortkey key 0)) keys)
        (terpri keys)))))

(with-open-file (log (fifth ext:*args*) :direction :output :if-exists :supersede)
  (write-string (ordrules:msg-log) log))
