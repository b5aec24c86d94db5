/*
 * The scanner of LaTeX index files (tex2kvr.l): reads the index file and
 * writes the raw index entries on standard output, the attribute-names
 * lines on the attribute-names stream and its input errors on standard
 * error.  Its state is its own; scanner_reset sets all of it.
 */
#ifndef TEX2KVR_SCANNER_H
#define TEX2KVR_SCANNER_H

#include <cstdio>

/* Sets the scanner's state as at program load, with names_stream as the
   attribute-names stream (null: none), and frees what an earlier scan
   held.  The input is then standard input. */
void scanner_reset(FILE *names_stream);

/* Reads the index file from in, through an input buffer of buffer_size
   bytes, in place of standard input; called after scanner_reset. */
void scanner_read_from(FILE *in, int buffer_size);

/* Scans the input to its end and returns 0.  Runs out of memory with
   std::bad_alloc; a failed read or an input buffer that cannot be made
   ends the process with status 2 and the scanner generator's message. */
int scanner_scan(void);

/* The errno of the first failed write of the scan on standard output and
   on the attribute-names stream; 0 when there was none. */
int scanner_output_errno(void);
int scanner_names_errno(void);

#endif
