// The host may know which system it is.
#ifdef _WIN32
int real = 1;
#endif
