// tex2kvr: the LaTeX index converter.
//
//   tex2kvr [attribute-names-file] < document.idx > document.raw
//
// Announces itself on standard error, opens the attribute-names file when it
// is given a name, runs the scanner (tex2kvr.l) once over standard input and
// closes its output streams. Exit status: 0; 1 when output was lost or the
// run could not begin; 2 when memory ran out or the scanner failed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "scanner.h"

namespace {

const char *const PROGRAM = "tex2kvr";
const int EXIT_LOST = 1;       // output was lost, or the run could not begin
const int EXIT_NO_MEMORY = 2;  // as the scanner's own fatal errors

// stdio buffer of each output stream: the entries go out in large blocks.
const size_t STREAM_BUFFER_SIZE = 65536;

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Opens /dev/null as descriptor fd, which is closed; false when it cannot.
bool open_dev_null_as(int fd) {
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0) return false;
  if (null_fd == fd) return true;
  bool ok = dup2(null_fd, fd) == fd;
  close(null_fd);
  return ok;
}

// Whether name is the file that standard input reads: opening it for
// writing would empty the input before it is read.
bool is_standard_input(const char *name) {
  struct stat input, file;
  return fstat(STDIN_FILENO, &input) == 0 && stat(name, &file) == 0 && input.st_dev == file.st_dev &&
         input.st_ino == file.st_ino;
}

void names_failure(const char *file, const char *reason) {
  fprintf(stderr, "%s: cannot write attribute names to \"%s\": %s\n", PROGRAM, file, reason);
}

// Flushes and closes a stream; returns 0, or the error of its first
// failed write (earlier_errno when one was met during the scan).
int close_stream(FILE *stream, int earlier_errno) {
  int err = earlier_errno;
  errno = 0;
  if (fflush(stream) != 0 && err == 0) err = errno ? errno : EIO;
  if (ferror(stream) && err == 0) err = EIO;
  errno = 0;
  if (fclose(stream) != 0 && err == 0) err = errno ? errno : EIO;
  return err;
}

}  // namespace

int main(int argc, char **argv) {
  // A closed standard stream would be taken by the next file opened: the
  // attribute-names file would receive the messages or the entries.
  // Messages may be thrown away; the input and the entries may not.
  bool input_open = is_open(STDIN_FILENO);
  bool output_open = is_open(STDOUT_FILENO);
  if (!is_open(STDERR_FILENO) && !open_dev_null_as(STDERR_FILENO)) return EXIT_LOST;

  if (output_open && !isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IOFBF, STREAM_BUFFER_SIZE);
  fputs("This is `tex2kavro' $Revision: 1.6 $.\n", stderr);
  if (!input_open) fprintf(stderr, "%s: cannot read standard input: %s\n", PROGRAM, strerror(EBADF));
  if (!output_open) fprintf(stderr, "%s: cannot write standard output: %s\n", PROGRAM, strerror(EBADF));
  if (!input_open || !output_open) return EXIT_LOST;

  int status = 0;
  const char *names_file = nullptr;
  FILE *names = nullptr;
  if (argc > 1) {
    names_file = argv[1];
    fputs("Running in makeindex compatibility mode.\n", stderr);
    fprintf(stderr, "Writing attribute names to file \"%s\".\n\n", names_file);
    if (is_standard_input(names_file)) {
      names_failure(names_file, "the file is standard input");
      return EXIT_LOST;
    }
    names = fopen(names_file, "w");
    if (names) {
      setvbuf(names, nullptr, _IOFBF, STREAM_BUFFER_SIZE);
    } else {
      names_failure(names_file, strerror(errno));
      status = EXIT_LOST;
    }
  }

  scanner_reset(names);
  try {
    scanner_scan();
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "%s: memory exhausted\n", PROGRAM);
    return EXIT_NO_MEMORY;
  }

  if (names) {
    int err = close_stream(names, scanner_names_errno());
    if (err) {
      names_failure(names_file, strerror(err));
      status = EXIT_LOST;
    }
  }
  int err = close_stream(stdout, scanner_output_errno());
  if (err) {
    fprintf(stderr, "%s: write error on standard output: %s\n", PROGRAM, strerror(err));
    status = EXIT_LOST;
  }
  return status;
}
