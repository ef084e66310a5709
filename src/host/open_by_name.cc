#include "host/open_by_name.h"

// Every host's, since every open to read by name comes here; each host's
// ResetHostNames clears it with the rest of its names' state.
constinit HostName LastReadOpen{};

uint16_t OpenByName(const ShortText<>& name, HostHandle& handle, HandleKind& kind,
                    uint64_t* size) {
  // Kept for a check, which shows what the run made of the name.
  HostName& host = LastReadOpen;
  // Where every component exists as spelled, the lookup's answer is the name
  // as spelled, and the open's own look finds it; only a name that leads
  // nowhere so is looked up component by component, and opened after.
  if (SpellNameToTry(name, host)) {
    bool not_there = false;
    uint16_t failure = HostOpen(host, handle, kind, size, &not_there);
    if (!not_there) return failure;
  }
  if (uint16_t failure = ResolveHostName(name, host)) return failure;
  NoteNameLookedUpToRead();
  return HostOpen(host, handle, kind, size);
}
