// A library that exports two functions and nothing else, for the tests of the
// loader's symbol tables.
extern "C" {
__attribute__((visibility("default"))) int Um() { return 1; }
__attribute__((visibility("default"))) int Dois() { return 2; }
}
