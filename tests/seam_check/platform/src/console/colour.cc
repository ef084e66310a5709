// Colours differ by system.
#ifdef __APPLE__
int colour = 1;
#elif defined(__linux__)
int colour = 2;
#endif
