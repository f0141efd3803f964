/*
 * Hands the command line to run(), whose result becomes the exit status.
 */
#include "convert/entry.h"

int main(int argc, char** argv) { return tab2fixed::run(argc, argv); }
