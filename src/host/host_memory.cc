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

uint16_t HostOpenToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                         WriteWay& way, HostHandle& handle, HandleKind& kind) {
  return Host().OpenToWrite(name, keep, keep_count, way, handle, kind);
}

uint16_t HostCommitReplacement(HostHandle handle) { return Host().CommitReplacement(handle); }

void HostAbandonReplacement() { Host().AbandonReplacement(); }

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

void HostSettleStandardStreams() { Host().SettleStandardStreams(); }

bool HostStandardInputWasClosed() { return false; }

bool HostStandardOutputWasClosed() { return false; }

HandleKind HostKindOf(HostHandle handle) { return Host().KindOf(handle); }

bool HostIsDirectory(const char* path) { return Host().IsDirectory(path); }

uint16_t HostProbeCreate(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                         InPlaceReason& reason) {
  return Host().ProbeCreate(name, keep, keep_count, reason);
}

uint16_t HostReserve(HostHandle handle, uint64_t length) { return Host().Reserve(handle, length); }

uint16_t HostSizeLimitAllows(uint64_t) { return 0; }

bool HostIsTerminal(HostHandle handle) { return Host().IsTerminal(handle); }

// --- memory ----------------------------------------------------------------

void* HostMapMemory(size_t bytes) { return Host().MapMemory(bytes); }

void HostUnmapMemory(void* memory, size_t bytes) { Host().UnmapMemory(memory, bytes); }

// --- console and break key -------------------------------------------------

void HostPrepareConsole() { Host().PrepareConsole(); }

void HostShowOnConsole(std::string_view text, uint8_t colour, LineEnd line_end) {
  Host().ShowOnConsole(text, colour, line_end);
}

bool HostTakeBreak() { return Host().TakeBreak(); }

void HostEndRunForBreak() {
  Host().ShowBreakEnd();
  EndRun(ExitStatus::kBreak);
}

void HostDiscardTypeAhead() { Host().DiscardTypeAhead(); }

void ResetHostState() { Host().ResetState(); }

// --- directories, as the lookup of names asks (host.h) ----------------------

bool HostEntryExists(const char* path) { return Host().EntryExists(path); }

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

bool IsHostSeparator(char c) { return MemoryHost::IsSeparator(c); }

bool NameComparisonKey(const char* path, HostName& key) { return PathAsComparisonKey(path, key); }

// No listing is kept.
void ResetHostNames() {}
