#include "check/check_entry.h"

int main(int argc, char** argv) { return tab2fixed::run_check(argc, argv); }
