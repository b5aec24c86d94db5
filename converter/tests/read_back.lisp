;; read_back.lisp IN OUT: reads every line of the file IN with the Lisp
;; reader and writes to the file OUT, line for line, the form read, printed
;; by the Lisp printer on one line (symbols in lower case, texts as strings
;; with their double quotes and backslashes escaped); or, when the line does
;; not read as exactly one form that takes all of it, a line that begins
;; with ";" and says why.  Each byte is read and written as the character
;; of its code (Latin-1), and symbols are read into a package of their own.

;; The lines of a file, each byte one character: the file is read as bytes,
;; so that no byte but the newline ends a line.
(defun file-lines (name)
  (with-open-file (in name :element-type '(unsigned-byte 8))
    (let ((lines '())
          (line (make-array 0 :element-type 'character :adjustable t :fill-pointer 0)))
      (loop for byte = (read-byte in nil)
            while byte
            do (if (= byte 10)
                   (progn (push (coerce line 'simple-string) lines)
                          (setf (fill-pointer line) 0))
                   (vector-push-extend (code-char byte) line)))
      (when (plusp (fill-pointer line))
        (push (coerce line 'simple-string) lines))
      (nreverse lines))))

(defun read-back (line)
  (handler-case
      (multiple-value-bind (form end) (read-from-string line)
        (if (< end (length line))
            "; more than one form on the line"
            (let ((*print-case* :downcase) (*print-pretty* nil) (*print-escape* t)
                  (*print-readably* nil) (*print-circle* nil))
              (prin1-to-string form))))
    (error (e)
      (format nil "; does not read: ~A" (substitute #\Space #\Newline (princ-to-string e))))))

(let ((*read-eval* nil)
      (*package* (make-package "READ-BACK" :use nil)))
  (with-open-file (out (second ext:*args*) :direction :output :if-exists :supersede
                       :external-format charset:iso-8859-1)
    (dolist (line (file-lines (first ext:*args*)))
      (write-line (read-back line) out))))
