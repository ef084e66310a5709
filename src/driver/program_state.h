// The program-wide state, all in one place: the phases communicate through it
// and nothing else, and a test can start again from a fresh, all-zero one.
#ifndef KORVENAL_DRIVER_PROGRAM_STATE_H_
#define KORVENAL_DRIVER_PROGRAM_STATE_H_

// Returns every program-wide variable to its start: texts empty, table and
// counts zero, every file unbound, no failure pending.
void ResetProgramState();

#endif  // KORVENAL_DRIVER_PROGRAM_STATE_H_
