// stylgen's entry point; the program itself is stylgen_main in stylgen.cpp.
#include "stylgen.h"

int main(int argc, char* argv[]) { return stylgen_main(argc, argv); }
