// A DOS name opened to read: looked up by the host's rules for names
// (host_names.h), then opened by the host (host.h: HostOpen). The same for
// every host; what differs is only whether a name is first tried as spelled.
#ifndef KORVENAL_HOST_OPEN_BY_NAME_H_
#define KORVENAL_HOST_OPEN_BY_NAME_H_

#include <cstdint>

#include "host/host.h"
#include "host/host_names.h"
#include "text/short_text.h"

// Opens the file that the DOS name `name` (not empty) designates to read, as
// HostOpen opens it, and keeps in LastReadOpen what it made of the name.
// Returns 0 with `handle` and `kind` set, or the failure of the lookup or the
// open.
uint16_t OpenByName(const ShortText<>& name, HostHandle& handle, HandleKind& kind,
                    uint64_t* size = nullptr);

#endif  // KORVENAL_HOST_OPEN_BY_NAME_H_
