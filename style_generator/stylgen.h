// The style generator's program, apart from the executable's main.
#ifndef STYLGEN_H
#define STYLGEN_H

// Runs stylgen with the command line argv[0..argc-1]: reads the
// attribute-names list from std::cin, writes the style file to std::cout and
// the messages to std::cerr, and returns the exit status. All its state is
// local to the call; it turns off the synchronisation of the C++ streams
// with stdio, so a caller that swaps the streams' buffers does that first.
int stylgen_main(int argc, char* argv[]);

#endif
