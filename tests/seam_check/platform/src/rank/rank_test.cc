// A test built on every host branches on one.
#ifndef _MSC_VER
int ranked = 1;
#endif
