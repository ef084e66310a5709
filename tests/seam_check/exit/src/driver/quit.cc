// Ends the process through the system.
void Quit() {
  ExitProcess(0);
  TerminateProcess(GetCurrentProcess(), 0);
  ::quick_exit(0);
  _exit(0);
}
