// SPDX-License-Identifier: MIT
// The host's calls answered by a store in memory, for the fuzz targets and
// the unit tests (support/memory_store.h): each function of host.h,
// host_names.h and end_run.h hands its call to the installed MemoryStore,
// or answers it here where the store has nothing to look at. A function
// added to the seam gets its line here, and its method there if it needs
// the tree.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/end_run.h"
#include "host/host.h"
#include "host/host_names.h"
#include "host/mapped_region.h"
#include "support/memory_store.h"

MemoryStore& InstalledMemoryStore() {
  static MemoryStore host;
  return host;
}

namespace {

MemoryStore& Host() { return InstalledMemoryStore(); }

}  // namespace

// --- files -----------------------------------------------------------------

uint16_t HostOpen(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size,
                  bool* not_there) {
  return Host().Open(name, handle, kind, size, not_there);
}

HostFileIdentity HostIdentityOf(HostHandle handle) { return Host().IdentityOf(handle); }

void HostWaitToRead(HostHandle handle) {
  if (Host().WaitToRead(handle)) HostEndRunForBreak();
}

uint16_t HostRead(HostHandle handle, char* buffer, size_t size, size_t& got) {
  return Host().Read(handle, buffer, size, got);
}

uint16_t HostWrite(HostHandle handle, const char* bytes, size_t size, size_t& put) {
  return Host().Write(handle, bytes, size, put);
}

uint16_t HostClose(HostHandle handle, Transfer direction) {
  return Host().Close(handle, direction);
}

HostHandle HostStandardInput() { return Host().StandardInput(); }

HostHandle HostStandardOutput() { return Host().StandardOutput(); }

// Its streams are never closed at start.
void HostSettleStandardStreams() {}

bool HostStandardInputWasClosed() { return false; }

bool HostStandardOutputWasClosed() { return false; }

HandleKind HostKindOf(HostHandle handle) { return Host().KindOf(handle); }

bool HostIsDirectory(const char* path) { return Host().IsDirectory(path); }

bool HostIsTerminal(HostHandle) { return false; }

// --- writing a file --------------------------------------------------------

uint16_t HostLookAtWriteTarget(const HostName& name, HostWriteTarget& target) {
  return Host().LookAtWriteTarget(name, target);
}

void HostLetGoOfWriteTarget(HostWriteTarget& target) { Host().LetGoOfWriteTarget(target); }

uint16_t HostOpenInPlace(const HostWriteTarget& target, InPlaceOpen how, HostHandle& handle,
                         HandleKind& kind) {
  return Host().OpenInPlace(target, how, handle, kind);
}

void HostNameSeedParts(uint64_t& process, uint64_t& time) { Host().NameSeedParts(process, time); }

HostCreation HostCreateUnnamedBeside(HostWriteTarget& target, HostNewFile& file,
                                     uint16_t& failure) {
  return Host().CreateUnnamedBeside(target, file, failure);
}

HostCreation HostCreateNamedBeside(HostWriteTarget& target, const char* name, HostNewFile& file,
                                   uint16_t& failure) {
  return Host().CreateNamedBeside(target, name, file, failure);
}

bool HostClaimNewFile(const HostWriteTarget& target, const char* name, HostNewFile& file) {
  return Host().ClaimNewFile(target, name, file);
}

HostCreation HostCarryAttributes(const HostNewFile& file, const HostWriteTarget& target,
                                 uint16_t& failure) {
  return Host().CarryAttributes(file, target, failure);
}

HostCreation HostProbeCreateBeside(HostWriteTarget& target, uint16_t& failure) {
  return Host().ProbeCreateBeside(target, failure);
}

bool HostDirectoryTakesNewFiles(const HostWriteTarget& target) {
  return Host().DirectoryTakesNewFiles(target);
}

uint16_t HostProbeOpenInPlace(const HostWriteTarget& target) {
  return Host().ProbeOpenInPlace(target);
}

uint16_t HostFlushNewFile(const HostNewFile& file) { return Host().FlushNewFile(file); }

HostCreation HostNameNewFile(const HostNewFile& file, const HostWriteTarget& target,
                             const char* name, uint16_t& failure) {
  return Host().NameNewFile(file, target, name, failure);
}

uint16_t HostCloseBeforeRename(HostNewFile& file, bool renaming) {
  return Host().CloseBeforeRename(file, renaming);
}

uint16_t HostRenameOver(HostNewFile& file, const HostWriteTarget& target, const char* name,
                        bool& busy, HostHandle& new_bytes) {
  return Host().RenameOver(file, target, name, busy, new_bytes);
}

void HostRemoveNewFile(HostNewFile& file, const HostWriteTarget& target, const char* name) {
  Host().RemoveNewFile(file, target, name);
}

void HostDropClaim(HostNewFile& file) { Host().DropClaim(file); }

uint16_t HostOverwriteWith(HostHandle new_bytes, const HostWriteTarget& target) {
  return Host().OverwriteWith(new_bytes, target);
}

uint16_t HostFlushDirectory(const HostWriteTarget& target) { return Host().FlushDirectory(target); }

bool HostLookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
  return Host().LookAtEntry(target, entry);
}

void HostRemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
  Host().RemoveUnheld(target, entry);
}

void HostHoldEndingSignals(HostSignalsHeld& held) { Host().HoldEndingSignals(held); }

void HostReleaseEndingSignals(const HostSignalsHeld& held) { Host().ReleaseEndingSignals(held); }

// A file in memory has room for anything and no size limit.
uint16_t HostReserve(HostHandle, uint64_t) { return 0; }

uint16_t HostSizeLimitAllows(uint64_t) { return 0; }

// The store keeps no permissions to tell.
WriteRefusal HostWhyNotWritable(const char*) { return WriteRefusal::kUnknown; }

// A clock that stands still, at 1970-01-01 00:00:00.
int64_t HostSecondsNow() { return 0; }

// The memory host's run is one thread.
int HostUsableProcessors() { return 1; }

void HostPlaceThreadOn(int /*index*/) {}

bool HostStartThread(void (* /*run*/)(int index), int /*index*/, HostThread& /*thread*/) {
  return false;
}

void HostJoinThread(HostThread /*thread*/) {}

// --- memory ----------------------------------------------------------------

void* HostMapMemory(size_t bytes) { return std::calloc(1, bytes); }

void HostUnmapMemory(void* memory, size_t) { std::free(memory); }

// --- console and break key -------------------------------------------------

void HostPrepareConsole() {}

void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end) {
  Host().ShowOnConsole(text, colour, line_end);
}

bool HostTakeBreak() { return Host().TakeBreak(); }

void HostEndRunForBreak() {
  Host().ShowBreakEnd();
  EndRun(ExitStatus::kBreak);
}

void HostDiscardTypeAhead() {}

void ResetHostState() { Host().ResetState(); }

// --- directories, as the lookup of names asks (host.h) ----------------------

bool HostEntryExists(const char* path) { return Host().EntryExists(path); }

bool HostLookUpDirectory(const char* path, LookupDirectory& directory) {
  return MemoryStore::LookUpDirectory(path, directory);
}

bool HostMayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
  return MemoryStore::MayUseEntry(directory, path, entry);
}

// A directory in memory has no times: what was read of it cannot tell that
// it still describes it, so no listing is kept.
bool HostIdentifyDirectory(const char*, HostDirectoryIdentity&) { return false; }

uint16_t HostListDirectory(const char* path, const DirectoryReader& reader, NameFailure& why) {
  return Host().ListDirectory(path, reader, why);
}

// --- memory regions (mapped_region.h) ---------------------------------------
// From the heap, grown by a copy; zeroed, as the system's pages are.

bool GrowRegion(MappedRegion& region, size_t bytes) {
  if (bytes <= region.size) return true;
  if (bytes > region.limit || bytes >= region.refused) return false;
  size_t size = std::min(std::max(bytes, region.size * 2), region.limit);
  auto* grown = static_cast<char*>(std::realloc(region.base, size));
  if (grown == nullptr) return false;
  std::memset(grown + region.size, 0, size - region.size);
  region.base = grown;
  region.size = size;
  return true;
}

void ReleaseRegion(MappedRegion& region) {
  std::free(region.base);
  region.base = nullptr;
  region.size = 0;
  region.refused = static_cast<size_t>(-1);
}

// --- names (host_names.h) --------------------------------------------------

bool IsHostSeparator(char c) { return c == '/'; }

// Names differ by any byte, as on a POSIX host.
bool NameComparisonKey(const char* path, HostName& key) {
  size_t length = std::strlen(path);
  if (length >= sizeof key.path) return false;
  std::memcpy(key.path, path, length + 1);
  return true;
}

// Nothing is held to read directories with.
void ResetHostNames() {}

// --- the end of a run (end_run.h) -------------------------------------------

namespace {

void (*end_of_run_clean_up)() = nullptr;

}  // namespace

void HostSetEndOfRunCleanUp(void (*clean_up)()) { end_of_run_clean_up = clean_up; }

void EndRun(ExitStatus status) {
  if (end_of_run_clean_up != nullptr) end_of_run_clean_up();
  // std::exit rather than std::_Exit: the store keeps nothing that a buffer
  // could still owe its files, and the exit handlers are how libFuzzer
  // learns that a target ended the process under an input, which it then
  // reports and keeps as a finding; after std::_Exit it would stop without
  // either.
  std::exit(static_cast<int>(status));
}
