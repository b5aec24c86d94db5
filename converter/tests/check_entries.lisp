;; Checks a file of raw index entries: every line must read back with the
;; Lisp reader as exactly one indexentry form of the shape
;;   (indexentry :tkey ((sort [print]) ...) [:attr name [:open-range | :close-range]] :locref page)
;;   (indexentry :tkey ((sort [print]) ...) :attr class :xref (target))
;; where every text is a string.  Each byte is read as the character of its
;; code (Latin-1).  Exits with status 1 when a line fails.

(defun key-level-p (level)
  (and (consp level) (<= 1 (length level) 2) (every #'stringp level)))

(defun entry-tail-p (tail)
  (flet ((locref-p (x) (and (= (length x) 2) (eq (first x) :locref) (stringp (second x)))))
    (or (locref-p tail)
        (and (>= (length tail) 2)
             (eq (first tail) :attr)
             (stringp (second tail))
             (let ((rest (cddr tail)))
               (or (locref-p rest)
                   (and (member (first rest) '(:open-range :close-range))
                        (locref-p (rest rest)))
                   (and (= (length rest) 2)
                        (eq (first rest) :xref)
                        (consp (second rest))
                        (= (length (second rest)) 1)
                        (stringp (first (second rest))))))))))

(defun entry-p (form)
  (and (consp form)
       (ignore-errors (list-length form))
       (symbolp (first form))
       (string= (symbol-name (first form)) "INDEXENTRY")
       (eq (second form) :tkey)
       (consp (third form))
       (ignore-errors (list-length (third form)))
       (every #'key-level-p (third form))
       (ignore-errors (entry-tail-p (cdddr form)))))

;; One form that takes the whole line, and nothing but an entry.
(defun check-line (line)
  (handler-case
      (multiple-value-bind (form end) (read-from-string line)
        (cond ((< end (length line)) "more than one form on the line")
              ((not (entry-p form)) "not an indexentry form")))
    (error (e) (format nil "does not read: ~A" (substitute #\Space #\Newline (princ-to-string e))))))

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

(let ((failures 0)
      (lineno 0)
      (*read-eval* nil)
      (*package* (make-package "ENTRY-CHECK" :use nil)))
  (dolist (line (file-lines (first ext:*args*)))
    (incf lineno)
    (let ((problem (check-line line)))
      (when problem
        (incf failures)
        (format t "FAIL: line ~D: ~A: ~S~%" lineno problem line))))
  (format t "~D entries read back, ~D failures~%" lineno failures)
  (ext:exit (if (zerop failures) 0 1)))
