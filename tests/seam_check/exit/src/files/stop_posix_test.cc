// A test may end a process of its own.
#include <cstdlib>
void Child() { std::_Exit(7); }
