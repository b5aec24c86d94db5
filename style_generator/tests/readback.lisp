;;; Reads a style file of stylgen back with the Lisp reader and compares its
;;; forms, comments aside, with the forms that the attribute-names list and
;;; the two switches call for.
;;;
;;;   clisp -q -norc readback.lisp STYLE INPUT C L READ-FORMS EXPECTED-FORMS
;;;
;;; C and L are 1 when -c and -l were given, else 0. The forms read from
;;; STYLE and the expected forms are printed one per line into READ-FORMS and
;;; EXPECTED-FORMS for the caller to compare. The exit status is 1 when the
;;; style file cannot be read or its line count is not 43, plus 7 with -c,
;;; plus 2 with -l, plus one per attribute and two per cross-reference class.
;;; Both files are taken as bytes: every byte becomes the character of that
;;; code, so NUL, carriage return and bytes above 127 stay what they are.

(setf custom:*default-file-encoding* charset:iso-8859-1)

(defun file-bytes (path)
  (with-open-file (s path :element-type '(unsigned-byte 8))
    (let ((v (make-array (file-length s) :element-type '(unsigned-byte 8))))
      (read-sequence v s)
      v)))

(defun bytes-text (bytes &optional (start 0) (end (length bytes)))
  (map 'string #'code-char (subseq bytes start end)))

;;; The attribute-names list: whitespace (line ends included) is skipped, then
;;; a line runs to the next newline or the end of input.
(defun whitespace-p (b) (or (= b 32) (<= 9 b 13)))

(defun input-lines (bytes)
  (let ((i 0) (n (length bytes)) (lines '()))
    (loop
      (loop while (and (< i n) (whitespace-p (aref bytes i))) do (incf i))
      (when (>= i n) (return (nreverse lines)))
      (let ((start i))
        (loop while (and (< i n) (/= (aref bytes i) 10)) do (incf i))
        (push (bytes-text bytes start i) lines)
        (when (< i n) (incf i))))))

;;; Order of lines: bytes as signed values, position by position; the end of a
;;; line is one further position of value 0 that sorts before a NUL byte.
(defun position-key (text i)
  (if (< i (length text))
      (let ((c (char-code (char text i))))
        (values (if (>= c 128) (- c 256) c) 1))
      (values 0 0)))

(defun line< (a b)
  (loop for i from 0 do
    (multiple-value-bind (x x-byte) (position-key a i)
      (multiple-value-bind (y y-byte) (position-key b i)
        (cond ((/= x y) (return (< x y)))
              ((/= x-byte y-byte) (return (< x-byte y-byte)))
              ((= x-byte 0) (return nil)))))))

(defun without-repeats (lines)
  (loop for (line . rest) on lines
        for previous = nil then kept
        for kept = line
        unless (and previous (string= line previous)) collect line))

(defun tabbed (control) (format nil control #\Tab))

(defun expected-forms (lines c l)
  (let ((attributes '()) (classes '()))
    (dolist (line (without-repeats (stable-sort (copy-list lines) #'line<)))
      (let* ((tab (position #\Tab line))
             (name (if tab (subseq line 0 tab) ""))
             (kind (if tab (subseq line (1+ tab)) "")))
        (if (string= kind "locref")
            (unless (string= name "") (push name attributes))
            (unless (string= name "see") (push name classes)))))
    (setf attributes (nreverse attributes) classes (nreverse classes))
    ;; The backslash that the markup lines put before a name escapes the
    ;; name's first byte, so the reader gets the name and the brace only.
    (flet ((open-text (name) (concatenate 'string name "{")))
      (values
       (append
        (when c
          (list '(merge-rule " +" " " :eregexp)
                `(merge-rule ,(tabbed "^[ ~C]+") "" :again :eregexp)
                `(merge-rule ,(tabbed "[ ~C]+$") "" :again :eregexp)))
        (when l
          (list '(sort-rule " " "")))
        (list `(define-attributes ((,@attributes "default"))))
        (mapcar (lambda (name)
                  `(markup-locref :open ,(open-text name) :close "}" :attr ,name))
                attributes)
        (list '(define-crossref-class "see"))
        (mapcar (lambda (name) `(define-crossref-class ,name)) classes)
        (list '(markup-crossref-list :open "see{" :close "}{}" :class "see"))
        (mapcar (lambda (name)
                  `(markup-crossref-list :open ,(open-text name) :close "}{}"))
                classes)
        (list '(define-location-class "arabic-page-numbers" ("arabic-numbers"))
              '(define-location-class "roman-page-numbers" ("roman-numbers-lowercase"))
              '(define-location-class "Roman-page-numbers" ("roman-numbers-uppercase"))
              '(define-location-class "alpha-page-numbers" ("alpha"))
              '(define-location-class "Alpha-page-numbers" ("ALPHA"))
              `(define-location-class-order
                ("roman-page-numbers" "arabic-page-numbers" "alpha-page-numbers"
                 "Roman-page-numbers" "Alpha-page-numbers" "see" ,@classes))
              '(require "tex/makeidx4.kvr")))
       (+ 43 (if c 7 0) (if l 2 0) (length attributes) (* 2 (length classes)))))))

(defun read-forms (text)
  (let ((*read-eval* nil) (*package* (find-package "COMMON-LISP-USER")))
    (with-input-from-string (s text)
      (loop for form = (read s nil s)
            until (eq form s)
            collect form))))

(defun write-forms (forms path)
  (with-open-file (s path :direction :output :if-exists :supersede
                          :external-format charset:iso-8859-1)
    (let ((*print-pretty* nil) (*print-escape* t) (*print-readably* nil))
      (dolist (form forms) (prin1 form s) (terpri s)))))

(destructuring-bind (style input c l read-path expected-path) ext:*args*
  (let ((style-bytes (file-bytes style)))
    (multiple-value-bind (expected line-count)
        (expected-forms (input-lines (file-bytes input))
                        (string= c "1") (string= l "1"))
      (write-forms expected expected-path)
      (write-forms (handler-case (read-forms (bytes-text style-bytes))
                     (error (e)
                       (format *error-output* "style file does not read: ~A~%" e)
                       (ext:exit 1)))
                   read-path)
      (let ((lines (count 10 style-bytes)))
        (unless (= lines line-count)
          (format *error-output* "style file has ~D lines, expected ~D~%"
                  lines line-count)
          (ext:exit 1))))))
