// Ends the run by itself.
#include <cstdlib>
void Fail() { std::_Exit(1); }
