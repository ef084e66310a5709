// Ends the run two ways of its own.
#include <cstdlib>
void Stop(int code) {
  if (code > 255) abort();
  exit(code);
}
