#include "names/names.h"

#include <string_view>

#include "names/dir_listings.h"
#include "names/slash_lookup.h"
#include "names/slash_names.h"
#include "names/translate_name.h"

constinit HostName LastReadOpen{};

namespace {

constinit LookupMemory lookup_memory;
// Whether names to read are tried as spelled: until a lookup finds a name
// under another spelling, and again from the next that finds one as spelled.
constinit bool names_found_as_spelled = true;

// The host path that the DOS name `name` has when each of its components is
// taken as spelled, translated as the walk translates it: what that lookup
// gives wherever every component exists so. False when it would not fit.
bool SpellHostName(const ShortText<>& name, HostName& out) {
  PathBuilder path{out};
  std::string_view rest;
  NameStart start = StartHostName(name, path, rest);
  if (start != NameStart::kComponents) return start == NameStart::kDevice;
  bool is_last = false;
  while (!rest.empty()) {
    std::string_view component = NextDosComponent(rest, is_last);
    if (component.empty()) break;
    char utf8[kMaxTextLength * 3];
    if (!path.Append(std::string_view(utf8, SpellComponent(component, utf8))) ||
        (!is_last && !path.Append("/"))) {
      return false;
    }
  }
  return true;
}

}  // namespace

uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use) {
  if constexpr (kHostFindsDosNames) {
    return TranslateDosName(name, out);
  } else {
    HostDirectories directories;
    return LookUpSlashName(directories, lookup_memory, name, out, use);
  }
}

uint16_t OpenByName(const ShortText<>& name, HostHandle& handle, HandleKind& kind,
                    uint64_t* size) {
  // Kept for a check, which shows what the run made of the name.
  HostName& host = LastReadOpen;
  if constexpr (!kHostFindsDosNames) {
    // Where every component exists as spelled, the lookup's answer is the
    // name as spelled, and the open's own look finds it; only a name that
    // leads nowhere so is looked up component by component, and opened
    // after.
    if (names_found_as_spelled && SpellHostName(name, host)) {
      bool not_there = false;
      uint16_t failure = HostOpen(host, handle, kind, size, &not_there);
      if (!not_there) return failure;
    }
  }
  if (uint16_t failure = ResolveHostName(name, host)) return failure;
  names_found_as_spelled = lookup_memory.last_resolved_as_spelled;
  return HostOpen(host, handle, kind, size);
}

void ResetNames() {
  // A host that finds DOS names itself is never asked for a listing.
  if constexpr (!kHostFindsDosNames) ResetDirListings();
  ResetHostNames();
  names_found_as_spelled = true;
  lookup_memory = LookupMemory{};
  LastReadOpen = HostName{};
}
