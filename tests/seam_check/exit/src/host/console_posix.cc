// A host file that is not the one place.
void Break() { raise(2); }
