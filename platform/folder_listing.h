// Case-insensitive lookup of one name in a host folder, and the kept
// listings that make it cheap.
//
// A DOS name rarely matches a Linux name exactly (DOS paths are upper case,
// Linux folders mostly lower case), so most lookups must read the whole
// folder. The listings are kept: one per host folder, valid while the
// folder's stamp (device, inode and modification time) is unchanged, since
// creating, removing or renaming an entry changes the time. File systems
// stamp times coarsely, so a change made in the same moment as the listing
// could leave the time as it was: a listing taken less than two seconds
// after the folder's last change is used once and not kept ("unsettled").
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace kaliven::platform {

// What identifies one state of a folder's entries. The change time goes
// with the modification time because tools that copy folders (tar, rsync
// -t) set a folder's modification time back after filling it; its change
// time they cannot set.
struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FolderStamp& other) const {
    return device == other.device && inode == other.inode && SameTime(modified, other.modified) &&
           SameTime(changed, other.changed);
  }

 private:
  static bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
};

FolderStamp StampOf(const struct stat& info);

// The answer for one name in one folder.
struct EntryLookup {
  std::optional<std::string> name;  // the host entry the name stands for, if any
  bool exact = false;               // the name itself exists (no listing was needed)
  // When not exact: the folder's stamp at the time of the answer, and
  // whether the answer may be trusted again for as long as the folder
  // keeps that stamp (the listing was settled).
  FolderStamp stamp;
  bool settled = false;
  bool folderMissing = false;       // hostDirectory is no readable folder
};

// How a lookup may use what is kept.
enum class ListingUse {
  Kept,   // use and keep settled listings
  Fresh,  // read the folder now and keep nothing (the rule as written)
};

// The entry of hostDirectory that name stands for: name itself if it exists
// (lstat: a dangling symbolic link counts as an entry), else the first in
// byte order of the entries equal to it in upper case.
EntryLookup LookUpEntry(const std::string& hostDirectory, std::string_view name, ListingUse use = ListingUse::Kept);

// The same, the name only.
std::optional<std::string> FindEntry(const std::string& hostDirectory, std::string_view name);

// Within one unit of work (ResolveEachPathOnce, host_resolution.h), whose
// answers are those of its first asking anyway, a folder too busy to be
// kept is read once and its listing used for the rest of the unit while
// the folder's stamp stays the same: a start directory that a crowd of
// nodes changes all the time is then read once per copy, not once per
// name. Units nest; ForgetUnitListings drops what a unit holds (this
// process changed names).
void BeginUnitListings();
void EndUnitListings();
void ForgetUnitListings();

}  // namespace kaliven::platform
