/*
 * Walks the candidate list, hands each filled entry to SafeCopy and empties those that are
 * finished, until count entries are done or the allowed passes are used up. An entry that answers
 * Retry stays in the list, which is what a further pass picks up.
 */
#include "engine/copy_passes.h"

#include <string>

#include "common/notice.h"
#include "common/site_config.h"
#include "engine/candidate_list.h"
#include "engine/safe_copy.h"
#include "platform/screen.h"

namespace kaliven {

int32_t BoundedPasses(int32_t passes) {
  if (passes < 0) return 0;
  if (passes > 32767) return 32767;
  return passes;
}

void RunCopyPasses(int32_t count) {
  if (count <= 0) return;
  const int32_t passes = BoundedPasses(Settings.Passes);
  int32_t pass = 0;
  int32_t index = 0;
  int32_t copied = 0;
  bool stop = false;
  while (!stop) {
    ++index;
    CopyCandidate entry = GetCandidate(index);
    if (!entry.DestFile.empty()) {
      const CopyOutcome outcome = SafeCopy(entry);
      if (outcome == CopyOutcome::Retry) {
        platform::ConsoleWriteLine();
        platform::ConsoleWriteLine("* " + entry.DestFile + " was open.");
      } else {
        // Only a copy that happened is reported as one; an entry finished
        // for a missing source or folder has said so already.
        if (outcome == CopyOutcome::Copied) {
          platform::ConsoleWriteLine("COPIED " + entry.SourceFile + " => " + entry.DestFile);
        }
        PutCandidateBytes(index, CandidateBytes{});
        ++copied;
      }
    }
    // Tested before the end of the list, so finishing the last entry announces no further pass.
    if (copied >= count) stop = true;
    if (!stop && index >= count) {
      // pass counts the extra walks: with passes = 2 the list is walked at most three times.
      if (pass >= passes) {
        stop = true;
      } else {
        ++pass;
        index = 0;
        ShowNotice(" COPY PASS #" + std::to_string(pass) + " ", "Making another pass at copying files.", false);
      }
    }
  }
}

}  // namespace kaliven
