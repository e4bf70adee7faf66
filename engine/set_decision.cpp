/*
 * Fills a candidate from the record, then runs the tests in a fixed order and stops at the first
 * that fails, so a set that breaks several rules still gets one verdict. The caller's record
 * changes on the way, because the screen is chosen before the first test.
 */
#include "engine/set_decision.h"

#include <optional>

namespace kaliven {

CopyCandidate CandidateOf(RotationSet& record, const RandomSource& random) {
  CopyCandidate candidate;
  candidate.SetNumber = record.SetNumber;
  candidate.DestFile = DestFileOf(record);
  ChooseScreen(record, random);
  // Must follow ChooseScreen, which may move CurrentScreen: a sequential set of three screens
  // standing at 1 gives the file of screen 2 here.
  candidate.SourceFile = SourceFileOf(record);
  candidate.Priority = record.Priority;
  candidate.StartDate = record.StartDate;
  candidate.EndDate = record.EndDate;
  candidate.StartTime = record.StartTime;
  candidate.EndTime = record.EndTime;
  candidate.RotateYearly = record.RotateYearly != 0;
  return candidate;
}

SetDecision DecideSet(RotationSet& record, uint16_t today, int32_t now, const RandomSource& random) {
  SetDecision decision;
  decision.candidate = CandidateOf(record, random);
  if (std::optional<std::string> tooLong = NameTooLong(record)) {
    decision.verdict = SetVerdict::NameTooLong;
    decision.longName = *tooLong;
  } else if (!ActiveTest(record)) {
    decision.verdict = SetVerdict::Inactive;
  } else if (!DayTest(record, today)) {
    decision.verdict = SetVerdict::Weekday;
  } else {
    switch (TestWindow(WindowOf(record), today, now)) {
      case WindowTest::Inside:
        decision.verdict = SetVerdict::Due;
        break;
      case WindowTest::OutsideDates:
        decision.verdict = SetVerdict::DateWindow;
        break;
      case WindowTest::OutsideTimes:
        decision.verdict = SetVerdict::TimeWindow;
        break;
    }
  }
  return decision;
}

}  // namespace kaliven
