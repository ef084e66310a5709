// The host seam served from memory, for the fuzz targets and the unit tests
// (host/memory_host.h): each function of host.h and host_names.h hands its
// call to the installed MemoryHost, in the headers' order. A function added
// to the seam gets its line here and its method there.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_names.h"
#include "host/mapped_region.h"
#include "host/memory_host.h"
#include "host/slash_paths.h"

// One MemoryHost serves the whole process: the function-local static is built on the first call,
// so code that runs during static initialisation can already use it, and each later call returns
// the same object. A test that sets something up through this reference therefore acts on the very
// object that the Host... functions below ask, and what it leaves there stays for the next test
// unless it is reset.
MemoryHost& InstalledMemoryHost() {
  static MemoryHost host;
  return host;
}

namespace {

MemoryHost& Host() { return InstalledMemoryHost(); }

}  // namespace

// --- files -----------------------------------------------------------------

uint16_t HostOpen(HostName& name, HostHandle& handle, HandleKind& kind, uint64_t* size,
                  bool* not_there) {
  return Host().Open(name, handle, kind, size, not_there);
}

HostFileIdentity HostIdentityOf(HostHandle handle) { return Host().IdentityOf(handle); }

void HostWaitToRead(HostHandle handle) {
  // A true answer from WaitToRead means that a break came instead of input, and the run is ended
  // here, through the same path as any other break, so the caller gets no status to check.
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

void HostSettleStandardStreams() { Host().SettleStandardStreams(); }

// A constant, as is the answer for standard output: neither depends on the installed host or on
// whether HostSettleStandardStreams was called before.
bool HostStandardInputWasClosed() { return false; }

bool HostStandardOutputWasClosed() { return false; }

HandleKind HostKindOf(HostHandle handle) { return Host().KindOf(handle); }

bool HostIsDirectory(const char* path) { return Host().IsDirectory(path); }

bool HostIsTerminal(HostHandle handle) { return Host().IsTerminal(handle); }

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

void HostListEntries(const HostWriteTarget& target, void (*visit)(HostListedEntry&, void*),
                     void* context) {
  Host().ListEntries(target, visit, context);
}

bool HostLookAtEntry(const HostWriteTarget& target, HostListedEntry& entry) {
  return Host().LookAtEntry(target, entry);
}

void HostRemoveUnheld(const HostWriteTarget& target, const HostListedEntry& entry) {
  Host().RemoveUnheld(target, entry);
}

void HostHoldEndingSignals(HostSignalsHeld& held) { Host().HoldEndingSignals(held); }

void HostReleaseEndingSignals(const HostSignalsHeld& held) { Host().ReleaseEndingSignals(held); }

uint16_t HostReserve(HostHandle handle, uint64_t length) { return Host().Reserve(handle, length); }

// Every length gets 0, and the installed host is not asked; a length reaches it only through
// HostReserve.
uint16_t HostSizeLimitAllows(uint64_t) { return 0; }

// The memory host keeps no permissions to tell.
WriteRefusal HostWhyNotWritable(const char*) { return WriteRefusal::kUnknown; }

int64_t HostSecondsNow() { return Host().SecondsNow(); }

// The memory host's run is one thread.
int HostUsableProcessors() { return 1; }

void HostPlaceThreadOn(int /*index*/) {}

// Refuses every time: `run` is not called and `thread` is left unwritten, so after false a caller
// has no handle to join and the work is still to be done.
bool HostStartThread(void (* /*run*/)(int index), int /*index*/, HostThread& /*thread*/) {
  return false;
}

// Nothing to wait for, since HostStartThread never starts a thread.
void HostJoinThread(HostThread /*thread*/) {}

// --- memory ----------------------------------------------------------------

void* HostMapMemory(size_t bytes) { return Host().MapMemory(bytes); }

// The size has to be given again, so the caller keeps it: CarryExtendedAttributes, for one, passes
// sizeof(Scratch) both times.
void HostUnmapMemory(void* memory, size_t bytes) { Host().UnmapMemory(memory, bytes); }

// --- console and break key -------------------------------------------------

void HostPrepareConsole() { Host().PrepareConsole(); }

void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end) {
  Host().ShowOnConsole(text, colour, line_end);
}

// Only passes on the answer; ending the run is left to the caller, through HostEndRunForBreak.
bool HostTakeBreak() { return Host().TakeBreak(); }

void HostEndRunForBreak() {
  // The host shows the end by break first, because EndRun then ends the run with the break status.
  Host().ShowBreakEnd();
  EndRun(ExitStatus::kBreak);
}

void HostDiscardTypeAhead() { Host().DiscardTypeAhead(); }

void ResetHostState() { Host().ResetState(); }

// --- directories, as the lookup of names asks (host.h) ----------------------

bool HostEntryExists(const char* path) { return Host().EntryExists(path); }

// Called on the class and not on Host(), as are MayUseEntry, IdentifyDirectory and IsSeparator:
// these are static members and get no instance, unlike EntryExists and ListDirectory.
bool HostLookUpDirectory(const char* path, LookupDirectory& directory) {
  return MemoryHost::LookUpDirectory(path, directory);
}

bool HostMayUseEntry(const LookupDirectory& directory, const char* path, const char* entry) {
  return MemoryHost::MayUseEntry(directory, path, entry);
}

bool HostIdentifyDirectory(const char* path, HostDirectoryIdentity& identity) {
  return MemoryHost::IdentifyDirectory(path, identity);
}

uint16_t HostListDirectory(const char* path, const DirectoryReader& reader, NameFailure& why) {
  return Host().ListDirectory(path, reader, why);
}

// --- memory regions (mapped_region.h) ---------------------------------------
// From the heap, grown by a copy; zeroed, as the system's pages are.

bool GrowRegion(MappedRegion& region, size_t bytes) {
  // A request that already fits, zero bytes included, succeeds without touching the region, which
  // never shrinks here.
  if (bytes <= region.size) return true;
  // From here on region.size < bytes <= region.limit holds, and the next steps rely on it.
  if (bytes > region.limit || bytes >= region.refused) return false;
  // At least doubles, so that many small requests cost few copies. With size 4096, a request for
  // 5000 gives 8192; with a limit of 6000 it gives 6000. The cap cannot fall below `bytes`, which
  // was checked against the limit above.
  size_t size = std::min(std::max(bytes, region.size * 2), region.limit);
  // A null base makes realloc allocate afresh. The block may move, so pointers into the region
  // must be taken again from `base` after growth. The result is kept apart in `grown` because a
  // failed realloc leaves the old block alive, still owned by region.base.
  auto* grown = static_cast<char*>(std::realloc(region.base, size));
  if (grown == nullptr) return false;
  // realloc keeps the old bytes but leaves the added ones undefined, so only the tail is cleared:
  // growing from 4096 to 8192 clears 4096 bytes from offset 4096. This needs the old region.size,
  // so it comes before the update below.
  std::memset(grown + region.size, 0, size - region.size);
  region.base = grown;
  region.size = size;
  return true;
}

void ReleaseRegion(MappedRegion& region) {
  // Freeing null does nothing, so a region that never grew, or was released already, can be
  // passed.
  std::free(region.base);
  region.base = nullptr;
  region.size = 0;
  // The largest size_t lifts any earlier refusal; `limit` stays as it was, so the region can grow
  // again from empty.
  region.refused = static_cast<size_t>(-1);
}

// --- names (host_names.h) --------------------------------------------------

bool IsHostSeparator(char c) { return MemoryHost::IsSeparator(c); }

bool NameComparisonKey(const char* path, HostName& key) { return PathAsComparisonKey(path, key); }

// No listing is kept.
void ResetHostNames() {}
