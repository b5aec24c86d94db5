;; Binding the engine's names, before any other declaration of them: the
;; runtime checks a variable's size at its first declaration, and a later one
;; against the type declared first.

;;; A variable's type must have the registered size.

(tst:failure (ffi:def-c-var buffer-1023 (:name "ordrules_string_buffer")
               (:type (ffi:c-array-max ffi:character 1023))))
"FFI::FIND-FOREIGN-VARIABLE: foreign variable #<FOREIGN-VARIABLE \"ordrules_string_buffer\" #x...> does not have the required size or alignment"

(tst:failure (ffi:def-c-var buffer-1025 (:name "ordrules_string_buffer")
               (:type (ffi:c-array-max ffi:character 1025))))
"FFI::FIND-FOREIGN-VARIABLE: foreign variable #<FOREIGN-VARIABLE \"ordrules_string_buffer\" #x...> does not have the required size or alignment"

(tst:failure (ffi:def-c-var buffer-1024 (:name "ordrules_string_buffer")
               (:type (ffi:c-array-max ffi:character 1024))))
:no-error

;; The log pointer is a pointer, not an int; the ints are not longs.
(list (tst:failure (ffi:def-c-var msg-buffer-int (:name "ordrules_msg_buffer") (:type ffi:int)))
      (tst:failure (ffi:def-c-var logging-long (:name "ordrules_msg_logging") (:type ffi:sint64))))
("FFI::FIND-FOREIGN-VARIABLE: foreign variable #<FOREIGN-VARIABLE \"ordrules_msg_buffer\" #x...> does not have the required size or alignment"
 "FFI::FIND-FOREIGN-VARIABLE: foreign variable #<FOREIGN-VARIABLE \"ordrules_msg_logging\" #x...> does not have the required size or alignment")

(tst:failure (ffi:def-c-var no-such-variable (:name "ordrules_no_such_variable") (:type ffi:int)))
"FFI::FIND-FOREIGN-VARIABLE: foreign variable \"ordrules_no_such_variable\" does not exist"

;;; A function's declared flags must be the registered ones.

(tst:failure (ffi:def-call-out gen-sortkey-512 (:name "gen_sortkey")
               (:arguments (key ffi:c-string) (run ffi:int))
               (:return-type ffi:c-string) (:language :c)))
"FFI::FIND-FOREIGN-FUNCTION: calling conventions for foreign function #<FOREIGN-FUNCTION \"gen_sortkey\" #x...> conflict"

(tst:failure (ffi:def-call-out gen-mergekey-512 (:name "gen_mergekey")
               (:arguments (key ffi:c-string))
               (:return-type ffi:c-string) (:language :c)))
"FFI::FIND-FOREIGN-FUNCTION: calling conventions for foreign function #<FOREIGN-FUNCTION \"gen_mergekey\" #x...> conflict"

(tst:failure (ffi:def-call-out initialize-514 (:name "initialize")
               (:arguments (tables ffi:int))
               (:return-type ffi:c-string :malloc-free) (:language :c)))
"FFI::FIND-FOREIGN-FUNCTION: calling conventions for foreign function #<FOREIGN-FUNCTION \"initialize\" #x...> conflict"

(tst:failure (ffi:def-call-out gen-mergekey-514 (:name "gen_mergekey")
               (:arguments (key ffi:c-string))
               (:return-type ffi:c-string :malloc-free) (:language :c)))
:no-error

(tst:failure (ffi:def-call-out no-such-function (:name "ordrules_no_such_function")
               (:arguments) (:return-type ffi:int) (:language :c)))
"FFI::FIND-FOREIGN-FUNCTION: foreign function \"ordrules_no_such_function\" does not exist"

