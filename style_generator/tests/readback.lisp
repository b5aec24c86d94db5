;;; Reads a style file of stylgen back with the Lisp reader and compares its
;;; forms, comments aside, with those of the expectation that stylgen_expect
;;; (the oracle, stylgen_oracle.cpp) wrote for the same arguments and input.
;;;
;;;   clisp -q -norc readback.lisp STYLE EXPECTATION READ-FORMS EXPECTED-FORMS
;;;
;;; EXPECTATION holds the style file's number of lines, then its forms. The
;;; forms read from STYLE and the expected forms are printed one per line into
;;; READ-FORMS and EXPECTED-FORMS for the caller to compare. The exit status
;;; is 1 when either file cannot be read or the style file has another number
;;; of lines. Both files are taken as bytes: every byte becomes the character
;;; of that code, so NUL, carriage return and bytes above 127 stay what they
;;; are.

(setf custom:*default-file-encoding* charset:iso-8859-1)

(defun file-text (path)
  (with-open-file (s path :element-type '(unsigned-byte 8))
    (let ((v (make-array (file-length s) :element-type '(unsigned-byte 8))))
      (read-sequence v s)
      (map 'string #'code-char v))))

(defun read-forms (text what)
  (let ((*read-eval* nil) (*package* (find-package "COMMON-LISP-USER")))
    (handler-case
        (with-input-from-string (s text)
          (loop for form = (read s nil s)
                until (eq form s)
                collect form))
      (error (e)
        (format *error-output* "~A does not read: ~A~%" what e)
        (ext:exit 1)))))

(defun write-forms (forms path)
  (with-open-file (s path :direction :output :if-exists :supersede
                          :external-format charset:iso-8859-1)
    (let ((*print-pretty* nil) (*print-escape* t) (*print-readably* nil))
      (dolist (form forms) (prin1 form s) (terpri s)))))

(destructuring-bind (style expectation read-path expected-path) ext:*args*
  (let* ((style-text (file-text style))
         (expected (read-forms (file-text expectation) "expectation"))
         (line-count (first expected)))
    (write-forms (rest expected) expected-path)
    (write-forms (read-forms style-text "style file") read-path)
    (let ((lines (count #\Newline style-text)))
      (unless (= lines line-count)
        (format *error-output* "style file has ~D lines, expected ~D~%"
                lines line-count)
        (ext:exit 1)))))
