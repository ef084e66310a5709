// SPDX-License-Identifier: MIT
#include "replacement/replace_file.h"

namespace {

// The host's small calls under the names the flow asks them by.
struct SystemCalls {
  // These members hold no state and pass their arguments straight on. ReplaceFlow is a template
  // over this type, so it finds them by name: renaming one or changing its parameters here must be
  // matched in the flow.
  uint16_t LookAtWriteTarget(const HostName& name, HostWriteTarget& target) {
    return HostLookAtWriteTarget(name, target);
  }
  void LetGoOfWriteTarget(HostWriteTarget& target) { HostLetGoOfWriteTarget(target); }
  uint16_t OpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                       HandleKind& kind) {
    return HostOpenInPlace(target, how, handle, kind);
  }
  void NameSeedParts(uint64_t& process, uint64_t& time) { HostNameSeedParts(process, time); }
  // The result comes in two parts: the HostCreation returned tells the flow how the attempt went,
  // and `failure` carries a failure code beside it.
  HostCreation CreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file, uint16_t& failure) {
    return HostCreateUnnamedBeside(target, file, failure);
  }
  HostCreation CreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                 uint16_t& failure) {
    return HostCreateNamedBeside(target, name, file, failure);
  }
  bool ClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) {
    return HostClaimNewFile(target, name, file);
  }
  HostCreation CarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                               uint16_t& failure) {
    return HostCarryAttributes(file, target, failure);
  }
  HostCreation ProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) {
    return HostProbeCreateBeside(target, failure);
  }
  bool DirectoryTakesNewFiles(const HostWriteTarget& target) {
    return HostDirectoryTakesNewFiles(target);
  }
  uint16_t ProbeOpenInPlace(const HostWriteTarget& target) { return HostProbeOpenInPlace(target); }
  uint16_t FlushNewFile(const HostNewFile& file) { return HostFlushNewFile(file); }
  HostCreation NameNewFile(const HostNewFile& file, const HostWriteTarget& target, const char* name,
                           uint16_t& failure) {
    return HostNameNewFile(file, target, name, failure);
  }
  // Takes the file by mutable reference, unlike FlushNewFile, because closing changes what it
  // holds. A flush therefore has to come before this call.
  uint16_t CloseBeforeRename(HostNewFile& file, bool renaming) {
    return HostCloseBeforeRename(file, renaming);
  }
  // Besides its failure code it reports through `busy` and `new_bytes`; the latter has the handle
  // type that OverwriteWith takes as its source.
  uint16_t RenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                      bool& busy, HostHandle& new_bytes) {
    return HostRenameOver(file, target, name, busy, new_bytes);
  }
  void RemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name) {
    HostRemoveNewFile(file, target, name);
  }
  void DropClaim(HostNewFile& file) { HostDropClaim(file); }
  uint16_t OverwriteWith(HostHandle new_bytes, const HostWriteTarget& target) {
    return HostOverwriteWith(new_bytes, target);
  }
  uint16_t FlushDirectory(const HostWriteTarget& target) { return HostFlushDirectory(target); }
  bool LookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
    return HostLookAtEntry(target, entry);
  }
  void RemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
    HostRemoveUnheld(target, entry);
  }
  // Fills `held`, which ReleaseEndingSignals later reads, so both calls of a pair must be given
  // the same object.
  void HoldEndingSignals(HostSignalsHeld& held) { HostHoldEndingSignals(held); }
  void ReleaseEndingSignals(const HostSignalsHeld& held) { HostReleaseEndingSignals(held); }
};

// The run's one replacement. Constant-initialized, so that a signal handler
// never meets it half made.
constinit ReplaceFlow<SystemCalls> flow{SystemCalls{}};

// What every end of the run removes first, set with the host before main
// runs: a run that stops before its report was opened passes here too.
void CleanUpAtEnd() { flow.RemoveNewFileIfNamed(); }

// The comma expression makes the call and then yields true, which turns a registration into the
// initializer of a namespace-scope constant. Nothing reads the constant, hence maybe_unused.
// `flow` is constant-initialized, so it is ready by the time this runs.
[[maybe_unused]] const bool clean_up_set = (HostSetEndOfRunCleanUp(CleanUpAtEnd), true);

}  // namespace

// The functions from here on share the single `flow`, so what this one starts is what
// CommitReplacement or AbandonReplacement later ends. Read `way` again after the call, since it
// may differ from the one asked for.
uint16_t OpenFileToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind) {
  return flow.OpenToWrite(name, keep, keep_count, way, handle, kind);
}

uint16_t CommitReplacement(HostHandle handle) { return flow.Commit(handle); }

// Ends the replacement while the run goes on. The end of the run goes through CleanUpAtEnd
// instead, which calls RemoveNewFileIfNamed on the same flow.
void AbandonReplacement() { flow.Abandon(); }

uint16_t ProbeFileToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                          InPlaceReason& reason) {
  return flow.Probe(name, keep, keep_count, reason);
}

// Only the flow's memory is cleared, so a new file still under way would stay on the disk; call
// AbandonReplacement first where it has to go.
void ResetReplacement() { flow.Reset(); }
