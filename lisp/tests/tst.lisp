;;;; Test harness: lisp -M lispinit.mem -q -norc tst.lisp FILE...
;;;; Loads each FILE.lisp and runs each FILE.tst in the order given. A .tst
;;;; file holds pairs of a form and its expected value (not evaluated),
;;;; compared with EQUAL; (TST:FAILURE form) gives the message of the error
;;;; that the form signals, so an expected failure is checked by its text.
;;;; Every mismatch is reported; the exit status is 1 when there was one.

(defpackage "TST"
  (:use "COMMON-LISP")
  (:export "FAILURE" "NORMALIZE" "BYTES" "CODES"))

(in-package "TST")

(defun normalize (text)
  "TEXT with each run of whitespace made one space, trimmed, and every
#x<hex> address written #x..., so runtime messages compare as texts."
  (let ((out (make-string-output-stream))
        (i 0)
        (n (length text))
        (space nil))
    (flet ((white-p (c) (member c '(#\Space #\Tab #\Newline #\Return #\Page))))
      (loop while (< i n) do
        (let ((c (char text i)))
          (cond ((white-p c) (setf space t) (incf i))
                (t (when space
                     (write-char #\Space out)
                     (setf space nil))
                   (cond ((and (char= c #\#) (< (1+ i) n)
                               (char-equal (char text (1+ i)) #\x)
                               (< (+ i 2) n)
                               (digit-char-p (char text (+ i 2)) 16))
                          (write-string "#x..." out)
                          (incf i 2)
                          (loop while (and (< i n) (digit-char-p (char text i) 16))
                                do (incf i)))
                         (t (write-char c out) (incf i)))))))
      (string-left-trim " " (get-output-stream-string out)))))

(defmacro failure (form)
  "The normalized message of the error that FORM signals, or :NO-ERROR."
  `(handler-case (progn ,form :no-error)
     (error (condition) (normalize (princ-to-string condition)))))

(defun bytes (&rest codes)
  "A string of the characters with these codes (bytes under ISO-8859-1)."
  (map 'string #'code-char codes))

(defun codes (string)
  "The character codes of STRING, as a list."
  (map 'list #'char-code string))

(defvar *failures* 0)
(defvar *forms* 0)

(defun report (file form expected actual)
  (incf *failures*)
  (format t "~&~A: FAILED~%  form:     ~S~%  expected: ~S~%  got:      ~S~%"
          file form expected actual))

(defun run-file (file)
  (with-open-file (in file :external-format charset:iso-8859-1)
    (let ((*package* (find-package "COMMON-LISP-USER"))
          (eof (list :eof)))
      (loop
        (let ((form (read in nil eof)))
          (when (eq form eof) (return))
          (let ((expected (read in nil eof)))
            (when (eq expected eof)
              (report file form "an expected value" "end of file")
              (return))
            (incf *forms*)
            (let ((actual (handler-case (eval form)
                            (error (condition)
                              (list :error (normalize (princ-to-string condition)))))))
              (unless (equal actual expected)
                (report file form expected actual)))))))))

(defun main (args)
  (dolist (file args)
    (if (string-equal (pathname-type file) "tst")
        (run-file file)
        (load file :verbose nil)))
  (format t "~&~D forms, ~D failed~%" *forms* *failures*)
  (ext:exit (if (zerop *failures*) 0 1)))

(main ext:*args*)
