/*
 * Runs the engine's own selection over the database and records its decisions as a RotationPlan.
 * PlanRotation gives SelectCandidates an in-memory candidate table and a PlanSelection observer;
 * the observer files each reported set under its destination and repeats the contest's takeovers
 * on the recorded sets. Sets and destinations refer to each other by index, because the vectors
 * that hold them keep growing during the walk.
 */
#include "engine/rotation_plan.h"

#include <map>

#include "common/day_number.h"
#include "engine/destination_contest.h"
#include "engine/set_selection.h"

namespace kaliven {

namespace {

// What the walk finds, kept for the report.
class PlanSelection : public SelectionObserver {
 public:
  explicit PlanSelection(RotationPlan& plan) : plan_(plan) {}

  void RecordUnreadable(int32_t slot, uint16_t error) override { plan_.unreadable.push_back({slot, error}); }

  // A set with a placement took part in the contest, and Place settles its outcome; without one,
  // the reason chosen from the verdict stands.
  void SetDecided(int32_t slot, const RotationSet& record, const SetDecision& decision,
                  const Placement* placement) override {
    PlannedSet set = Describe(slot, record);
    set.screen = record.CurrentScreen;
    set.source = decision.candidate.SourceFile;
    std::string destination = decision.candidate.DestFile;
    switch (decision.verdict) {
      case SetVerdict::Due:
        break;
      case SetVerdict::NameTooLong:
        set.reason = PlanReason::NameTooLong;
        set.longName = decision.longName;
        // One of this set's names did not fit, so the heading is taken from the record, not from
        // the candidate.
        destination = FullDestFileOf(record);
        break;
      case SetVerdict::Inactive:
        set.reason = PlanReason::Inactive;
        break;
      case SetVerdict::Weekday:
        set.reason = PlanReason::Weekday;
        break;
      case SetVerdict::DateWindow:
        set.reason = PlanReason::DateWindow;
        break;
      case SetVerdict::TimeWindow:
        set.reason = PlanReason::TimeWindow;
        break;
    }
    const size_t where = DestinationIndex(destination);
    // Must come before the push_back: Place notes the current list size as the index this set is
    // about to get.
    if (placement != nullptr) Place(set, *placement, where);
    plan_.destinations[where].sets.push_back(std::move(set));
  }

  bool WantsSetsPastLimit() const override { return true; }

  void SetPastLimit(int32_t slot, const RotationSet& record) override {
    PlannedSet set = Describe(slot, record);
    // Screen and source keep their defaults, 0 and empty, since such a set is never examined.
    set.reason = PlanReason::OverSetLimit;
    plan_.destinations[DestinationIndex(DestFileOf(record))].sets.push_back(std::move(set));
  }

 private:
  struct SetPosition {
    size_t destination;
    size_t set;
  };

  static PlannedSet Describe(int32_t slot, const RotationSet& record) {
    PlannedSet set;
    set.record = slot;
    set.setNumber = record.SetNumber;
    set.priority = record.Priority;
    set.rotationType = record.RotationType;
    const int count = record.ScreenCount;
    // A count from a record may be out of range: -3 becomes 0 and 250 becomes 100.
    set.screenCount = count < 0 ? 0 : (count > SetLimit ? SetLimit : count);
    set.window = WindowOf(record);
    set.allDays = record.AllDays == 1;
    for (int day = 0; day < 7; ++day) set.dayFlags[day] = record.DayFlags[day];
    return set;
  }

  size_t DestinationIndex(const std::string& destination) {
    // A new name gets the index of the entry pushed next; a known name keeps its old one. The
    // third distinct destination gets 2, and meeting it again returns 2 and adds nothing.
    auto [entry, added] = destinationIndex_.try_emplace(destination, plan_.destinations.size());
    if (added) plan_.destinations.push_back({destination, {}});
    return entry->second;
  }

  // The contest's outcome for a due set (set is not yet in its
  // destination's list: it goes in at index sets.size()).
  void Place(PlannedSet& set, const Placement& placement, size_t where) {
    const SetPosition position{where, plan_.destinations[where].sets.size()};
    if (placement.kind == Placement::Lost) {
      set.reason = PlanReason::Priority;
      set.rivalSet = placement.holder.SetNumber;
      set.rivalPriority = placement.holder.Priority;
      return;
    }
    set.wins = true;
    // Stays set if the place is lost later, because the takeover below leaves the loser's flag
    // alone.
    set.markerAdvances = set.rotationType == kSequentialRotation;
    if (placement.kind == Placement::Added) {
      // Relies on new candidates arriving in table order, so that candidate n is found at
      // holders_[n - 1].
      holders_.push_back(position);
      return;
    }
    // A takeover, with placement.index counted from 1. If set 1 (priority 1) holds candidate 1 and
    // set 3 (priority 5) takes it, holders_[0] leads to set 1, which becomes a loser with rival 3
    // and rival priority 5; holders_[0] then points to set 3. Sets that lost to set 1 before keep
    // it as their rival.
    const SetPosition displaced = holders_[static_cast<size_t>(placement.index - 1)];
    PlannedSet& loser = plan_.destinations[displaced.destination].sets[displaced.set];
    loser.wins = false;
    loser.reason = PlanReason::Priority;
    loser.rivalSet = set.setNumber;
    loser.rivalPriority = set.priority;
    holders_[static_cast<size_t>(placement.index - 1)] = position;
  }

  RotationPlan& plan_;
  std::map<std::string, size_t> destinationIndex_;
  std::vector<SetPosition> holders_;  // per candidate index - 1: the set that has it
};

}  // namespace

// A takeover clears the old holder's mark, so the first marked set is the current holder. The
// pointer leads into sets and is valid only until that vector changes.
const PlannedSet* PlannedDestination::Winner() const {
  for (const PlannedSet& set : sets) {
    if (set.wins) return &set;
  }
  return nullptr;
}

RotationPlan PlanRotation(Fileblock* database, int16_t setsInUse, const platform::LocalDateTime& moment,
                          const RandomSource& random) {
  RotationPlan plan;
  plan.moment = moment;
  plan.setsInUse = setsInUse;
  plan.limit = SelectionLimit(setsInUse);
  const Moment at{DayNumberOf(moment.year, moment.month, moment.day),
                  TimeOfDay(moment.hour, moment.minute, moment.second)};
  CandidatesInMemory table;
  PlanSelection observer(plan);
  // The clock callback returns the same moment on every call, so a walk that crosses midnight
  // still judges all sets alike.
  SelectCandidates(database, plan.limit, [at] { return at; }, random, table, observer);
  return plan;
}

}  // namespace kaliven
