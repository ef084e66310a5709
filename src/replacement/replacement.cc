// SPDX-License-Identifier: MIT
#include "replacement/replacement.h"

#include "replacement/replacement_name.h"

InPlaceReason WhyNotReplacedWhole(const WriteTargetSeen& seen) {
  switch (seen.kind) {
    case WriteTargetSeen::Kind::kNew:
      return InPlaceReason::kNone;
    case WriteTargetSeen::Kind::kRegular:
      // A mount point first: the rename fails over it whatever its links.
      if (seen.mount_point) return InPlaceReason::kMountPoint;
      return seen.links > 1 ? InPlaceReason::kLinked : InPlaceReason::kNone;
    case WriteTargetSeen::Kind::kFifo:
      return InPlaceReason::kFifo;
    case WriteTargetSeen::Kind::kDevice:
      break;
  }
  return InPlaceReason::kDevice;
}

InPlaceReason WhyCreationGaveWay(WriteTargetSeen::Kind kind, bool directory_takes_new_files) {
  if (kind == WriteTargetSeen::Kind::kNew || !directory_takes_new_files) {
    return InPlaceReason::kDirectoryRefuses;
  }
  return InPlaceReason::kAttributesNotKept;
}

bool MayBeLeftover(const EntrySeen& seen, std::string_view entry) {
  return seen.plain_file && seen.this_users && seen.links == 1 &&
         IsReplacementNameOf(seen.name, entry);
}
