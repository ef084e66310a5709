#include "names/names.h"

#include <string_view>

#include "names/dos_names.h"
#include "names/drive_map.h"
#include "names/slash_lookup.h"
#include "names/slash_names.h"
#include "text/cp437.h"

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

// Appends the code page 437 byte `c` as UTF-8.
bool AppendCp437(PathBuilder& path, char c) {
  char utf8[3];
  return path.Append({utf8, Cp437ToUtf8(static_cast<unsigned char>(c), utf8)});
}

bool EndsInSeparator(const PathBuilder& path) {
  return path.length > 0 && IsHostSeparator(path.name.path[path.length - 1]);
}

// `name` for a system that finds DOS names itself. The system guards its
// own shared directories too: a name to write is translated alike.
uint16_t TranslateDosName(const ShortText<>& name, HostName& out) {
  std::string_view rest = name.view();
  out.device = DosDeviceOf(rest) != DosDevice::kNone;
  // The only failure here: the system's own come when the name is used.
  out.resolved = false;
  out.failure = NameFailure::kTooLong;
  out.path[0] = '\0';
  PathBuilder path{out};
  DosName dos = SplitDrive(rest);
  if (const char* directory = dos.drive != '\0' ? MappedDriveDirectory(dos.drive) : nullptr) {
    // A mapped drive has no current directory of its own: "C:X" and "C:\X"
    // are both below the drive's directory, which is a host path as given.
    if (!path.Append(directory) || !path.Append("\\")) return kPathNotFound;
    rest = dos.rest;
    while (!rest.empty() && IsDosSeparator(rest.front())) rest.remove_prefix(1);
  }
  for (size_t i = 0; i < rest.size(); ++i) {
    bool run =
        IsDosSeparator(rest[i]) && (i > 0 ? IsDosSeparator(rest[i - 1]) : EndsInSeparator(path));
    if (run) continue;
    // The system's own separator: Wine takes a name that starts with "/" as
    // a path of its POSIX host, where Windows means the current drive's root.
    if (IsDosSeparator(rest[i])) {
      if (!path.Append("\\")) return kPathNotFound;
      continue;
    }
    if (!AppendCp437(path, rest[i])) return kPathNotFound;
  }
  out.resolved = true;
  out.failure = NameFailure::kNone;
  return 0;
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
  ResetHostNames();
  names_found_as_spelled = true;
  lookup_memory = LookupMemory{};
  LastReadOpen = HostName{};
}
