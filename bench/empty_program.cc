// Does nothing: linked statically like tab2fixed, its run is what starting
// and ending a process costs, against which the 4 kB case is held.
int main() { return 0; }
