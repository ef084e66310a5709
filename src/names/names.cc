// SPDX-License-Identifier: MIT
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

// Whether a name's lookup or open failed because nothing was where it led.
bool LedNowhere(NameFailure why) {
  return why == NameFailure::kFileNotFound || why == NameFailure::kPathNotFound ||
         why == NameFailure::kNotADirectory;
}

// Looks `name` up to read it, taking on trust the kept listings that the
// name before found current, and opens it; `*trust_may_fail_it` says
// whether a failure may be one of a listing taken so: one was, and the
// directory the lookup asked last was not one it read or looked at itself.
// Where it was, that directory is there under the path the listings gave,
// so what it lacks is what a checked lookup finds it lacks.
uint16_t LookUpAndOpen(const ShortText<>& name, HostName& host, HostHandle& handle,
                       HandleKind& kind, uint64_t* size, KeptListingTrust trust,
                       bool* trust_may_fail_it) {
  HostDirectories directories{trust, false, false};
  uint16_t failure = LookUpSlashName(directories, lookup_memory, name, host, NameUse::kRead);
  if (trust_may_fail_it != nullptr) {
    *trust_may_fail_it = directories.took_on_trust && !directories.last_looked_at;
  }
  if (failure != 0) return failure;
  names_found_as_spelled = lookup_memory.last_resolved_as_spelled;
  return HostOpen(host, handle, kind, size);
}

}  // namespace

uint16_t ResolveHostName(const ShortText<>& name, HostName& out, NameUse use) {
  if constexpr (kHostFindsDosNames) {
    return TranslateDosName(name, out);
  } else {
    HostDirectories directories;
    BeginNameLookup();
    return LookUpSlashName(directories, lookup_memory, name, out, use);
  }
}

uint16_t OpenByName(const ShortText<>& name, HostHandle& handle, HandleKind& kind,
                    uint64_t* size) {
  // Kept for a check, which shows what the run made of the name.
  HostName& host = LastReadOpen;
  if constexpr (!kHostFindsDosNames) {
    // Every name to read counts on the listings' clock, also one opened as
    // spelled without a lookup: which directories that one went through is
    // not known, so the name after it takes no listing on trust.
    BeginNameLookup();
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
  if constexpr (kHostFindsDosNames) {
    if (uint16_t failure = ResolveHostName(name, host)) return failure;
    return HostOpen(host, handle, kind, size);
  } else {
    bool trust_may_fail_it = false;
    uint16_t failure = LookUpAndOpen(name, host, handle, kind, size,
                                     KeptListingTrust::kTrustConfirmed, &trust_may_fail_it);
    // A name that a listing taken on trust led nowhere ends as a lookup
    // that looked at every listing first ends (dir_listings.h). Any other
    // failure is that of what the name led to.
    if (failure == 0 || !trust_may_fail_it || !LedNowhere(host.failure)) return failure;
    return LookUpAndOpen(name, host, handle, kind, size, KeptListingTrust::kLookFirst, nullptr);
  }
}

void ResetNames() {
  // A host that finds DOS names itself is never asked for a listing.
  if constexpr (!kHostFindsDosNames) ResetDirListings();
  ResetHostNames();
  names_found_as_spelled = true;
  lookup_memory = LookupMemory{};
  LastReadOpen = HostName{};
}
