// Run control: the single entry point and the order of the phases.
#ifndef KORVENAL_DRIVER_DRIVER_H_
#define KORVENAL_DRIVER_DRIVER_H_

// Runs the program for its command line (`argc` and `argv` as main has
// them). Without arguments: banner, configuration, collection, ranking,
// report, completion line over the program-wide state. Returns the exit
// status of a completed run, a check, help, version or a usage error; every
// other ending leaves the process from where it happens.
int RunKorvenal(int argc, const char* const* argv);

#endif  // KORVENAL_DRIVER_DRIVER_H_
