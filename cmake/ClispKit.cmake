# The link kit of the installed clisp, from which the runtime executable
# `lisp` is linked and against whose header the runtime modules are compiled.
# Included by the top CMakeLists.txt before the folders that hold modules
# (rules/, rx/) are added. The kit is found through `clisp -b`; compiler
# flags, link flags and libraries come from the base set's makevars.
#
# Defines:
#   clisp_kit              interface target: the kit's include directory and
#                          the macros that configure clisp.h
#   CLISP_PROGRAM          the clisp found on PATH
#   CLISP_LINKKIT          the kit's directory (clisp.h, modules.c)
#   CLISP_BASE             the base linking set's directory (makevars,
#                          modules.h, lispinit.mem, its objects and archives)
#   CLISP_BASE_OBJECTS     the base set's object files, which join the
#                          executable's own objects
#   CLISP_BASE_LIBRARIES   its archives and -l options, in the order given
#   CLISP_LINK_OPTIONS     its link flags
include_guard(GLOBAL)

find_program(CLISP_PROGRAM clisp REQUIRED)
execute_process(COMMAND ${CLISP_PROGRAM} -b
  OUTPUT_VARIABLE CLISP_LIBDIR OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE clisp_b_status)
if(NOT clisp_b_status EQUAL 0 OR NOT EXISTS "${CLISP_LIBDIR}/linkkit/clisp.h")
  message(FATAL_ERROR "lisp: no link kit below `${CLISP_PROGRAM} -b` (${CLISP_LIBDIR})")
endif()
set(CLISP_LINKKIT "${CLISP_LIBDIR}/linkkit")
set(CLISP_BASE "${CLISP_LIBDIR}/base")
message(STATUS "lisp: link kit ${CLISP_LIBDIR}")

# makevars holds shell assignments NAME='value'.
function(clisp_makevar name out)
  file(STRINGS "${CLISP_BASE}/makevars" line REGEX "^${name}=")
  if(NOT line)
    message(FATAL_ERROR "lisp: ${name} missing from ${CLISP_BASE}/makevars")
  endif()
  string(REGEX REPLACE "^${name}='(.*)'$" "\\1" value "${line}")
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
clisp_makevar(CFLAGS clisp_cflags)
clisp_makevar(CLFLAGS CLISP_LINK_OPTIONS)
clisp_makevar(LIBS clisp_libs)

# The macros that configure the kit's headers; the rest of CFLAGS is the
# runtime's own choice of warnings and optimisation.
set(clisp_defines)
foreach(flag IN LISTS clisp_cflags)
  if(flag MATCHES "^-D(.+)$")
    list(APPEND clisp_defines "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Names without a dash are files of the base set: its objects join the
# executable's own objects (CMake would repeat them on the link line as
# libraries, defining their symbols twice), its archives and the -l options
# follow in the order given.
set(CLISP_BASE_OBJECTS)
set(CLISP_BASE_LIBRARIES)
foreach(item IN LISTS clisp_libs)
  if(item MATCHES "^-")
    list(APPEND CLISP_BASE_LIBRARIES "${item}")
  elseif(item MATCHES "[.]o$")
    list(APPEND CLISP_BASE_OBJECTS "${CLISP_BASE}/${item}")
  else()
    list(APPEND CLISP_BASE_LIBRARIES "${CLISP_BASE}/${item}")
  endif()
endforeach()

add_library(clisp_kit INTERFACE)
target_include_directories(clisp_kit INTERFACE "${CLISP_LINKKIT}")
target_compile_definitions(clisp_kit INTERFACE ${clisp_defines})
