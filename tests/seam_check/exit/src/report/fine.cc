// Asks the one place, names an exit only in a comment: exit(0), abort().
void EndRun(int status);
bool RaiseFailure(int code);
void Done() {
  RaiseFailure(0);
  EndRun(0);  // rather than std::exit(0)
}
