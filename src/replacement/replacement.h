// SPDX-License-Identifier: MIT
// The rules of a report replaced as a whole, the same for every host: how
// many names a new file is tried under, one replacement at a time, how a
// creation turns out, and why a report is written in place after all. The
// new file's name is replacement_name.h's, and the flow that follows these
// rules over the host's calls replace_flow.h's; the rules themselves call
// nothing, and judge what the host saw, so that they can be held to their
// cases alone.
#ifndef KORVENAL_REPLACEMENT_REPLACEMENT_H_
#define KORVENAL_REPLACEMENT_REPLACEMENT_H_

#include <cstdint>
#include <string_view>

#include "host/host.h"

// How many names a new file is tried under before its creation gives up:
// another run, or its sweep, may take each one first.
inline constexpr unsigned kNameAttempts = 100;

// How the creation of a report's new file turned out: created, given way to
// a write in place (another replacement under way, a directory that refuses
// this user a new file, attributes that cannot be carried), or failed with
// nothing left behind.
enum class Creation : uint8_t { kCreated, kInPlace, kFailed };

// Why a file opened to write kWhole is written in place after all, or kNone
// when a new file replaces it. A rename would part a file with a second hard
// link from its other names, and cannot replace a mount point at all: such a
// file is overwritten, as an editor keeps a file's identity.
enum class InPlaceReason : uint8_t {
  kNone,
  kDevice,             // a character device
  kFifo,               // a FIFO, written only while it has a reader
  kLinked,             // a regular file with more than one hard link
  kMountPoint,         // a regular file mounted over its name
  kDirectoryRefuses,   // its directory takes no new file from this user
  kAttributesNotKept,  // its owner, bits or attributes cannot be given to a new file
};

// Why the report at `target`, as the host saw it, is written in place even
// when it is wanted whole, before any new file is tried: kNone when a new
// file may take its place.
InPlaceReason WhyNotReplacedWhole(const HostWriteTarget& target);

// Why a report that may be replaced whole is written in place after all,
// when its new file could not be created or given the old one's attributes:
// for a new report, or where the directory takes no new file from this
// user, the directory refuses; else the attributes could not be carried.
InPlaceReason WhyCreationGaveWay(HostWriteTarget::Kind kind, bool directory_takes_new_files);

// Whether the entry may be one that a killed run left beside the report
// `entry`: a plain file of this user with no other name, under a name of
// the program's mark for that report (IsReplacementNameOf). Nothing else is
// ever swept, however much it looks like a leftover. Whether a live run
// still holds it is the host's to tell before it removes it: on POSIX hosts
// by the lock each run keeps on its new file, on Windows by the system's
// refusal to delete a file held open and by an age that outlasts a rename
// waiting for a reader. A host that cannot tell an owner or a count of
// names leaves them as they are preset.
bool MayBeLeftover(const HostListedEntry& seen, std::string_view entry);

// One replacement at a time: a second file opened kWhole while one is under
// way is written in place, so that a run's one new file is all that a stop
// has to remove. The flow's state of the replacement holds one turn.
class ReplacementTurn {
 public:
  // Takes the turn; false when a replacement holds it already.
  bool Take() {
    if (taken_) return false;
    taken_ = true;
    return true;
  }
  // Gives the turn back, when the new file has taken the report's place or
  // is gone.
  void Release() { taken_ = false; }
  bool Taken() const { return taken_; }

 private:
  bool taken_ = false;
};

#endif  // KORVENAL_REPLACEMENT_REPLACEMENT_H_
