// Does nothing and exits with status 0, so any heap allocations counted in its run come from
// program startup and exit alone.
int main() {}
