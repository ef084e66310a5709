// SPDX-License-Identifier: MIT
// The report replaced as a whole, written once for every host: the target
// looked at, a new file created beside it (unnamed where the host can, else
// exclusively under a name of the program's mark), given the old file's
// attributes, flushed, named, renamed over the old one in one step and
// removed on any failure, with the sweep of what killed runs left and the
// clean-up that an ending run, a signal among its ends, calls first.
//
// `Calls` answers the host's small calls (host/host.h: HostLookAtWriteTarget
// and the calls after it) under their names without the "Host" prefix. The
// program runs one flow over the system's host (replace_file.cc); a test runs
// one over the memory store as well. Nothing here calls a system: the host's
// answers are all it knows.
#ifndef KORVENAL_REPLACEMENT_REPLACE_FLOW_H_
#define KORVENAL_REPLACEMENT_REPLACE_FLOW_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/host.h"
#include "replacement/replacement.h"
#include "replacement/replacement_name.h"

// How a file opened to write takes the place of what the name held.
// kInPlace: a regular file is created or truncated and written as it goes.
// kWhole: a regular file (or a new one) is written to a new file beside it,
// which the commit puts in its place in one step, so that readers see the
// whole old file or the whole new one; where no new file can take its place
// (InPlaceReason), it is written in place after all: opened without
// truncating, so that HostReserve can be asked first, then overwritten from
// its first byte and cut where the new bytes end when it is closed or the run
// ends.
enum class WriteWay : uint8_t {
  kInPlace,  // written where it is, from its first byte
  kWhole,    // replaced by a new file put in its place; kInPlace where none can be
};

template <class Calls>
class ReplaceFlow {
 public:
  constexpr explicit ReplaceFlow(Calls calls) : calls_(calls) {}

  // Opens `name`, a DOS name already looked up to write, to write: see
  // host/host.h's HostLookAtWriteTarget for what is refused, and also a
  // regular file whose identity is one of the `keep_count` in `keep`. `way`
  // is the way wanted, and afterwards the way used: kWhole only for one
  // replacement at a time.
  uint16_t OpenToWrite(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                       WriteWay& way, HostHandle& handle, HandleKind& kind) {
    HostWriteTarget target;
    uint16_t failure = LookAt(name, keep, keep_count, target);
    if (failure != 0) {
      calls_.LetGoOfWriteTarget(target);
      return failure;
    }
    bool wanted_whole = way == WriteWay::kWhole;
    if (wanted_whole && WhyNotReplacedWhole(target) == InPlaceReason::kNone) {
      switch (Create(target, failure)) {
        case Creation::kCreated:
          handle = state_.file.handle;
          kind = HandleKind::kRegularFile;
          return 0;
        case Creation::kFailed:
          calls_.LetGoOfWriteTarget(target);
          return failure;
        case Creation::kInPlace:
          break;
      }
    }
    way = WriteWay::kInPlace;
    // A replacement written in place keeps the old bytes until the new ones
    // are known to fit (HostReserve).
    failure = calls_.OpenInPlace(
        target, wanted_whole ? InPlaceOpen::kOverwriting : InPlaceOpen::kTruncating, handle, kind);
    calls_.LetGoOfWriteTarget(target);
    return failure;
  }

  // For a handle opened kWhole: flushes it to the disk, closes it and puts
  // the new file in the old one's place. On any failure the new file is
  // removed and the old one stays as it was; returns that failure.
  uint16_t Commit(HostHandle handle) {
    HostNewFile& file = state_.file;
    const HostWriteTarget& target = state_.target;
    file.handle = handle;
    uint16_t failure = calls_.FlushNewFile(file);
    bool busy = false;
    HostHandle new_bytes = -1;  // the new file to read, when it has to be copied
    {
      SignalsHeld held(calls_);
      if (failure == 0 && state_.unnamed) failure = GiveName();
      if (uint16_t closed = calls_.CloseBeforeRename(file, failure == 0); failure == 0) {
        failure = closed;
      }
      if (failure == 0) {
        failure = calls_.RenameOver(file, target, state_.name, busy, new_bytes);
        if (failure == 0) state_.named = 0;
      }
      if (failure != 0) RemoveNewFileIfNamed();
      calls_.DropClaim(file);
    }
    if (busy && new_bytes >= 0) {
      // A mount put over the report since it was looked at: the rename cannot
      // replace it, so the new bytes are written into it instead.
      failure = calls_.OverwriteWith(new_bytes, target);
    }
    if (failure == 0) failure = calls_.FlushDirectory(target);
    if (failure == 0) Sweep();
    Finish();
    return failure;
  }

  // Removes the new file of a replacement that will not be committed, if
  // one is under way, without closing anything.
  void Abandon() {
    if (state_.turn.Taken()) Finish();
  }

  // What OpenToWrite of `name` with kWhole and the same kept identities would
  // return, found by the same steps on the same objects in the same order,
  // but without creating, emptying, writing or naming anything. 0 when the
  // file could be created or replaced, with `reason` saying how it would be
  // written.
  uint16_t Probe(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                 InPlaceReason& reason) {
    HostWriteTarget target;
    uint16_t failure = LookAt(name, keep, keep_count, target);
    reason = failure == 0 ? WhyNotReplacedWhole(target) : InPlaceReason::kNone;
    if (failure == 0 && reason == InPlaceReason::kNone) {
      HostCreation probed =
          state_.turn.Taken() ? HostCreation::kRefused : calls_.ProbeCreateBeside(target, failure);
      if (probed == HostCreation::kRefused) {
        reason =
            WhyCreationGaveWay(target.kind, target.kind != HostWriteTarget::Kind::kNew &&
                                                        calls_.DirectoryTakesNewFiles(target));
      }
    }
    if (failure == 0 && reason != InPlaceReason::kNone) failure = calls_.ProbeOpenInPlace(target);
    calls_.LetGoOfWriteTarget(target);
    return failure;
  }

  // What every end of the run removes first: the new file, if it has a
  // name. Safe in a signal handler: it reads a flag and fixed buffers and
  // calls only the host's remove.
  void RemoveNewFileIfNamed() {
    SignalsHeld held(calls_);
    if (state_.named) calls_.RemoveNewFile(state_.file, state_.target, state_.name);
    state_.named = 0;
  }

  // Forgets a replacement under way, without touching any file.
  void Reset() {
    state_.named = 0;
    state_.turn.Release();
    state_.unnamed = false;
    state_.file = HostNewFile{};
    state_.target.directory = -1;
    state_.name[0] = '\0';
  }

 private:
  // The replacement under way: one, its target's directory held from the
  // open to the end of the commit. `named` is read by the signal handlers:
  // it is true exactly while `name` beside the target leads to the new file.
  struct Replacement {
    HostSignalSafeFlag named = 0;
    ReplacementTurn turn;
    bool unnamed = false;  // created without a name, given one only at the commit
    HostWriteTarget target;
    HostNewFile file;
    char name[kReplacementNameSize] = {};
  };

  class SignalsHeld {
   public:
    explicit SignalsHeld(Calls& calls) : calls_(calls) { calls_.HoldEndingSignals(held_); }
    ~SignalsHeld() { calls_.ReleaseEndingSignals(held_); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

   private:
    Calls& calls_;
    HostSignalsHeld held_;
  };

  uint16_t LookAt(const HostName& name, const HostFileIdentity* keep, size_t keep_count,
                  HostWriteTarget& target) {
    target = HostWriteTarget{};
    uint16_t failure = calls_.LookAtWriteTarget(name, target);
    for (size_t i = 0; failure == 0 && i < keep_count; ++i) {
      if (target.kind == HostWriteTarget::Kind::kRegular &&
          SameHostFile(target.identity, keep[i])) {
        failure = kAccessDenied;
      }
    }
    return failure;
  }

  // The first two attempts are at the report's fixed name (the second only
  // after what held it was found gone or taken as a leftover); the others
  // at names whose letters differ by process, time and attempt.
  static constexpr unsigned kFixedNameAttempts = 2;
  void PickName(unsigned attempt) {
    if (attempt < kFixedNameAttempts) {
      return MakeFixedReplacementName(state_.target.entry, state_.name);
    }
    uint64_t process = 0, time = 0;
    calls_.NameSeedParts(process, time);
    MakeReplacementName(state_.target.entry, ReplacementSeed(process, time, attempt), state_.name);
  }

  // The attempt after `attempt`, whose name was taken. The fixed name is
  // tried once more when what held it is gone or was offered for removal as
  // a killed run's leftover; held by a live run, the drawn names follow.
  unsigned AttemptAfterTaken(unsigned attempt) {
    if (attempt != 0) return attempt + 1;
    return SweepFixedName() ? 1 : kFixedNameAttempts;
  }

  // What a refusal to create or carry means: the caller writes in place.
  static Creation Outcome(HostCreation creation) {
    switch (creation) {
      case HostCreation::kCreated:
        return Creation::kCreated;
      case HostCreation::kRefused:
        return Creation::kInPlace;
      case HostCreation::kNotHere:
      case HostCreation::kNameTaken:
      case HostCreation::kFailed:
        break;
    }
    return Creation::kFailed;
  }

  // Creates the new file exclusively under a name of the mark. A sweep of
  // another run may have taken the name in the moment before the claim:
  // then the next name is tried.
  HostCreation CreateNamed(uint16_t& failure) {
    for (unsigned attempt = 0; attempt < kNameAttempts;) {
      {
        SignalsHeld held(calls_);
        PickName(attempt);
        HostCreation created =
            calls_.CreateNamedBeside(state_.target, state_.name, state_.file, failure);
        if (created != HostCreation::kNameTaken && created != HostCreation::kCreated) {
          return created;
        }
        state_.named = created == HostCreation::kCreated;
      }
      if (!state_.named) {
        attempt = AttemptAfterTaken(attempt);
        continue;
      }
      if (calls_.ClaimNewFile(state_.target, state_.name, state_.file)) {
        return HostCreation::kCreated;
      }
      state_.named = 0;
      ++attempt;
    }
    // Every name was taken: `failure` says whether that fails the creation.
    return failure == 0 ? HostCreation::kRefused : HostCreation::kFailed;
  }

  // Creates the new file that will replace the target and takes over its
  // held directory. kInPlace when the directory takes no new file from this
  // user, when the old file's attributes cannot be carried over, or when a
  // replacement is under way already. kFailed with `failure` for anything
  // else, nothing left behind.
  Creation Create(HostWriteTarget& target, uint16_t& failure) {
    if (state_.turn.Taken()) return Creation::kInPlace;
    HostCreation created = calls_.CreateUnnamedBeside(target, state_.file, failure);
    state_.unnamed = created == HostCreation::kCreated;
    if (created != HostCreation::kCreated && created != HostCreation::kNotHere) {
      return Outcome(created);
    }
    state_.target = target;
    if (created == HostCreation::kNotHere) created = CreateNamed(failure);
    if (created != HostCreation::kCreated) return GiveBack(Outcome(created));
    state_.turn.Take();
    if (target.kind != HostWriteTarget::Kind::kNew) {
      HostCreation carried = calls_.CarryAttributes(state_.file, state_.target, failure);
      if (carried != HostCreation::kCreated) {
        calls_.CloseBeforeRename(state_.file, false);
        RemoveNewFileIfNamed();
        state_.turn.Release();
        return GiveBack(Outcome(carried));
      }
    }
    target.directory = -1;  // the replacement's now
    return Creation::kCreated;
  }

  // A creation that did not come about leaves the target's directory to the
  // caller.
  Creation GiveBack(Creation creation) {
    state_.target.directory = -1;
    return creation;
  }

  // Names the unnamed new file beside the target.
  uint16_t GiveName() {
    for (unsigned attempt = 0; attempt < kNameAttempts;) {
      PickName(attempt);
      uint16_t failure = 0;
      switch (calls_.NameNewFile(state_.file, state_.target, state_.name, failure)) {
        case HostCreation::kCreated:
          state_.named = 1;
          return 0;
        case HostCreation::kNameTaken:
          attempt = AttemptAfterTaken(attempt);
          continue;
        case HostCreation::kNotHere:
        case HostCreation::kRefused:
        case HostCreation::kFailed:
          return failure;
      }
    }
    return kAccessDenied;
  }

  // Removes what a killed run left beside the report: one look at the
  // report's fixed name, the only one a run names its new file with unless
  // a live run holds it, and removal of a plain file of this user with one
  // name that no live run holds (MayBeLeftover; the host tells who holds
  // one). The directory is not read: a file under a drawn name, left by an
  // older version or by a run killed while another held the fixed name,
  // stays.
  void Sweep() { SweepFixedName(); }

  // The sweep's look; true when the fixed name was found free or its file
  // offered for removal, so that it may be free now.
  bool SweepFixedName() {
    const HostWriteTarget& target = state_.target;
    HostListedEntry entry;
    char fixed[kReplacementNameSize];
    MakeFixedReplacementName(target.entry, fixed);
    static_assert(sizeof entry.name >= sizeof fixed, "an entry's name holds a replacement name");
    std::memcpy(entry.name, fixed, sizeof fixed);
    if (!calls_.LookAtEntry(target, entry)) return true;
    if (!MayBeLeftover(entry, target.entry)) return false;
    calls_.RemoveUnheld(target, entry);
    return true;
  }

  void Finish() {
    RemoveNewFileIfNamed();
    calls_.LetGoOfWriteTarget(state_.target);
    state_.turn.Release();
  }

  Calls calls_;
  Replacement state_;
};

#endif  // KORVENAL_REPLACEMENT_REPLACE_FLOW_H_
