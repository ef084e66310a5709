// SPDX-License-Identifier: MIT
#include "watch/phase_watch.h"

// Defines the shared callback table, which a reset overwrites with null callbacks.
PhaseWatcher PhaseWatch;

void ResetPhaseWatch() { PhaseWatch = PhaseWatcher{}; }
