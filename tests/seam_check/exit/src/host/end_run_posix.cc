// The one place.
#include <cstdlib>
void EndRun(int status) { std::_Exit(status); }
