/*
 * Keeps the waiting bytes as a sorted map of separate runs. Write folds a new range and the runs
 * it overlaps or touches into a single run, while Overlay lays the runs over a buffer already read
 * from the file, using End to lengthen a read that stopped short. The byte total stays right
 * because Write subtracts each run it absorbs and adds the merged size.
 */
#include "store/pending_writes.h"

#include <algorithm>
#include <cstring>

namespace kaliven::store {

void PendingWrites::Write(uint64_t offset, const void* data, uint32_t count) {
  if (count == 0) return;
  uint64_t start = offset;
  uint64_t end = offset + count;
  // The first run that may touch [offset, end): the last one starting at or
  // before offset, or the first after it.
  auto it = runs_.upper_bound(offset);
  if (it != runs_.begin()) {
    auto before = std::prev(it);
    if (before->first + before->second.size() >= offset) it = before;
  }
  auto last = it;
  // A run that starts exactly at end is taken too: with a run at 10..19, writing 4 bytes at 6
  // leaves one run 6..19.
  while (last != runs_.end() && last->first <= end) {
    start = std::min(start, last->first);
    end = std::max(end, last->first + last->second.size());
    ++last;
  }
  std::vector<uint8_t> merged(static_cast<size_t>(end - start));
  for (auto run = it; run != last; ++run) {
    std::memcpy(merged.data() + (run->first - start), run->second.data(), run->second.size());
    bytes_ -= run->second.size();
  }
  // Copied after the old runs, so the newer bytes win where they overlap.
  std::memcpy(merged.data() + (offset - start), data, count);
  runs_.erase(it, last);
  bytes_ += merged.size();
  runs_.emplace(start, std::move(merged));
}

void PendingWrites::Overlay(uint64_t offset, uint8_t* buffer, uint32_t count, uint32_t& got) const {
  if (runs_.empty()) return;
  const uint64_t pendingEnd = End();
  // With 100 bytes asked at 0, 10 got and runs ending at 50, bytes 10..49 are zeroed and got
  // becomes 50; the runs are then copied in.
  if (got < count && pendingEnd > offset + got) {
    const uint64_t newEnd = std::min<uint64_t>(offset + count, pendingEnd);
    std::memset(buffer + got, 0, static_cast<size_t>(newEnd - offset - got));
    got = static_cast<uint32_t>(newEnd - offset);
  }
  const uint64_t end = offset + got;
  auto it = runs_.upper_bound(offset);
  if (it != runs_.begin()) --it;
  for (; it != runs_.end() && it->first < end; ++it) {
    const uint64_t runEnd = it->first + it->second.size();
    if (runEnd <= offset) continue;
    const uint64_t from = std::max(offset, it->first);
    const uint64_t to = std::min(end, runEnd);
    std::memcpy(buffer + (from - offset), it->second.data() + (from - it->first), static_cast<size_t>(to - from));
  }
}

uint64_t PendingWrites::End() const {
  if (runs_.empty()) return 0;
  const auto& last = *runs_.rbegin();
  return last.first + last.second.size();
}

}  // namespace kaliven::store
