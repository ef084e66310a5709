// SPDX-License-Identifier: MIT
#include "replacement/replacement.h"

#include "replacement/replacement_name.h"

// Decides, from what the host recorded, whether a file can be replaced whole, why a failed
// creation gave way, and whether a directory entry may be a leftover.
InPlaceReason WhyNotReplacedWhole(const HostWriteTarget& target) {
  switch (target.kind) {
    case HostWriteTarget::Kind::kNew:
      return InPlaceReason::kNone;
    case HostWriteTarget::Kind::kRegular:
      // A mount point first: the rename fails over it whatever its links.
      if (target.mount_point) return InPlaceReason::kMountPoint;
      return target.links > 1 ? InPlaceReason::kLinked : InPlaceReason::kNone;
    case HostWriteTarget::Kind::kFifo:
      return InPlaceReason::kFifo;
    case HostWriteTarget::Kind::kDevice:
      break;
  }
  return InPlaceReason::kDevice;
}

InPlaceReason WhyCreationGaveWay(HostWriteTarget::Kind kind, bool directory_takes_new_files) {
  // A new report has no old attributes to carry, so its kind alone settles the answer and the flag
  // is not consulted.
  if (kind == HostWriteTarget::Kind::kNew || !directory_takes_new_files) {
    return InPlaceReason::kDirectoryRefuses;
  }
  return InPlaceReason::kAttributesNotKept;
}

bool MayBeLeftover(const HostListedEntry& seen, std::string_view entry) {
  // A link count of 0 fails here, though WhyNotReplacedWhole lets it pass.
  return seen.plain_file && seen.this_users && seen.links == 1 &&
         IsReplacementNameOf(seen.name, entry);
}
