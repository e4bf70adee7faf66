#include "common/rotation_set.h"

#include <cstring>

#include "common/day_number.h"

namespace kaliven {

void NewRotationSet(RotationSet& record, int32_t setNumber, uint16_t today) {
  std::memset(&record, 0, sizeof record);
  record.SetNumber = setNumber;
  record.ScreenSummary.Set("NONE");
  record.Priority = 1;
  record.StartDate = today;
  // The last day a day number holds: a window that ended in 1999 would never
  // be due again once 1999 was over, yearly repetition or not.
  record.EndDate = kLastDayNumber;
  record.StartTime = 0;
  record.EndTime = kLastSecondOfDay;
  record.Active = 1;
  record.RotateYearly = 1;
  record.AllDays = 1;
  for (uint8_t& flag : record.DayFlags) flag = 1;
  record.RotationType = kRandomRotation;
}

void NewRotationSet(RotationSet& record, int32_t setNumber) { NewRotationSet(record, setNumber, TodayDayNumber()); }

}  // namespace kaliven
