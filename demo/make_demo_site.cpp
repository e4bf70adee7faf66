// kaliven-demo-site: writes the rotation database of the demo BBS site.
//
//   kaliven-demo-site SITE_FOLDER
//
// SITE_FOLDER must hold screens/ (the demo's source screens) and display/
// (where the BBS would show them). The database KALIVEN.DAT/.IX/.DIA is
// (re)created there with these sets, through the suite's own store and
// record code, exactly as the editor would write them:
//
//   1  LOGON.ANS    sequential  LOGON1..3.ANS                  priority 1
//   2  NEWS.BBS     random      NEWS1..3.BBS                   priority 1
//   3  NEWS.BBS     random      HOLIDAY.BBS, a window from yesterday to
//                               tomorrow                       priority 9 (wins)
//   4  DAYS.BBS     random      WEEKDAY.BBS, Monday to Friday  priority 2
//   5  DAYS.BBS     random      WEEKEND.BBS, Saturday, Sunday  priority 2
//   6  LOGON.ANS    random      NEWS1.BBS, inactive            priority 9
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/day_number.h"
#include "common/rotation_set.h"
#include "common/set_keys.h"
#include "platform/drives.h"
#include "store/store.h"

namespace {

using namespace kaliven;

struct DemoSet {
  const char* destName;
  int16_t rotationType;
  std::vector<std::string> screens;
  int16_t priority;
  bool active = true;
  int firstDay = -1;  // DayFlags index range when limited to some weekdays
  int lastDay = -1;
  bool aroundToday = false;
};

std::string DosFolder(const std::filesystem::path& host) {
  std::optional<std::string> dos = platform::DosPathOfHost(host.string());
  return dos ? *dos : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kaliven-demo-site SITE_FOLDER\n");
    return 2;
  }
  std::filesystem::path site = std::filesystem::absolute(argv[1]);
  std::string screens = DosFolder(site / "screens");
  std::string display = DosFolder(site / "display");
  std::string base = DosFolder(site);
  if (screens.empty() || display.empty() || base.empty() || screens.size() > 79 || display.size() > 79) {
    std::fprintf(stderr, "kaliven-demo-site: %s has no DOS path of at most 79 characters\n", argv[1]);
    return 2;
  }
  base += "\\KALIVEN";
  for (const char* extension : {".DAT", ".IX", ".DIA"}) std::filesystem::remove(site / (std::string("KALIVEN") + extension));

  const std::vector<DemoSet> sets = {
      {"LOGON.ANS", kSequentialRotation, {"LOGON1.ANS", "LOGON2.ANS", "LOGON3.ANS"}, 1},
      {"NEWS.BBS", kRandomRotation, {"NEWS1.BBS", "NEWS2.BBS", "NEWS3.BBS"}, 1},
      {"NEWS.BBS", kRandomRotation, {"HOLIDAY.BBS"}, 9, true, -1, -1, true},
      {"DAYS.BBS", kRandomRotation, {"WEEKDAY.BBS"}, 2, true, kMonday, kFriday},
      {"DAYS.BBS", kRandomRotation, {"WEEKEND.BBS"}, 2, true, kSaturday, kSunday},
      {"LOGON.ANS", kRandomRotation, {"NEWS1.BBS"}, 9, false},
  };

  NodeId = 1;
  StoreInit(2, 0x40000000, 0);
  CreateFileblock(base, kRotationSetSize, kRotationKeyCount, RotationSetKeys);
  Fileblock* database = nullptr;
  OpenFileblock(database, base, false, false, true, true);
  if (!StoreOk) {
    std::fprintf(stderr, "kaliven-demo-site: cannot create the database (store error %u)\n", StoreError);
    return 1;
  }
  LockFileblock(database);
  const uint16_t today = TodayDayNumber();
  int32_t setNumber = 0;
  for (const DemoSet& demo : sets) {
    RotationSet record;
    // The whole calendar, from the first day the editor's date fields take:
    // always in the window.
    NewRotationSet(record, ++setNumber, DayNumberOf(1993, 1, 1));
    record.EndDate = kLastDayNumber;
    record.DestName.Set(demo.destName);
    record.DestPath.Set(display);
    record.SourceDir.Set(screens);
    record.ScreenCount = static_cast<int16_t>(demo.screens.size());
    for (size_t i = 0; i < demo.screens.size(); ++i) record.Screens[i].Set(demo.screens[i]);
    record.ScreenSummary.Set(std::to_string(demo.screens.size()) + " SELECTED");
    record.RotationType = demo.rotationType;
    record.Priority = demo.priority;
    record.Active = demo.active ? 1 : 0;
    if (demo.firstDay >= 0) {
      record.AllDays = 0;
      for (int day = 0; day < 7; ++day) record.DayFlags[day] = day >= demo.firstDay && day <= demo.lastDay ? 1 : 0;
    }
    if (demo.aroundToday) {
      record.StartDate = static_cast<uint16_t>(today - 1);
      record.EndDate = static_cast<uint16_t>(today + 1);
      record.RotateYearly = 0;
    }
    int32_t recordNumber = 0;
    AddRecord(database, recordNumber, &record);
    if (StoreOk) AddKey(database, SetKey, recordNumber, BuildSetKey(record, SetKey));
    if (StoreOk) AddKey(database, NameKey, recordNumber, BuildSetKey(record, NameKey));
    if (!StoreOk) {
      std::fprintf(stderr, "kaliven-demo-site: set %d not stored (store error %u)\n", setNumber, StoreError);
      return 1;
    }
    std::printf("set %d: %-10s %-10s priority %d%s -> %s\n", setNumber, demo.destName,
                demo.rotationType == kSequentialRotation ? "sequential" : "random", demo.priority,
                demo.active ? "" : " (inactive)", record.Screens[0].Text().c_str());
  }
  UnlockFileblock(database);
  CloseFileblock(database);
  StoreExit();
  return 0;
}
