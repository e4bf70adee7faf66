/*
 * Writes the record in hand and a turning spinner to fixed cells of the text screen, then the
 * success marks. The spinner's phase is the one value kept between calls, so a run that must begin
 * at "|" calls ResetSpinner first.
 */
#include "pack/pack_progress.h"

#include <string>

#include "platform/screen.h"

namespace kaliven {

namespace {

constexpr uint8_t kRecordAttr = 0x0F;
constexpr uint8_t kSpinnerAttr = 0x0E;
constexpr int kProgressRow = 5;
constexpr int kNameColumn = 1;
constexpr int kNameWidth = 12;
constexpr int kNumberColumn = 14;
constexpr int kNumberWidth = 3;
constexpr int kSpinnerColumn = 18;
constexpr int kDoneRow = 6;

constexpr uint8_t kSpinner[4] = {'|', '/', 0xC4, '\\'};

// 1..4: the character the next call paints.
int spinnerPhase = 1;

std::string PaddedTo(std::string text, int width) {
  if (int(text.size()) < width) text.resize(width, ' ');
  return text;
}

}  // namespace

void ResetSpinner() { spinnerPhase = 1; }

void PaintProgress(const RotationSet& record) {
  platform::TextScreen& screen = platform::Screen();
  screen.PutText(kProgressRow, kNameColumn, PaddedTo(record.DestName.Text(), kNameWidth), kRecordAttr);
  int32_t setNumber = record.SetNumber;
  screen.PutText(kProgressRow, kNumberColumn, PaddedTo(std::to_string(setNumber), kNumberWidth), kRecordAttr);
  // The wrap comes before the paint: the fourth call leaves 5 here, and 5 - 1 would index past the
  // end of kSpinner.
  if (spinnerPhase == 5) spinnerPhase = 1;
  screen.Put(kProgressRow, kSpinnerColumn, kSpinner[spinnerPhase - 1], kSpinnerAttr);
  ++spinnerPhase;
  platform::Present();
}

// Does not present the screen itself; PackRunOn calls Present afterwards.
void PaintDone() {
  platform::TextScreen& screen = platform::Screen();
  screen.Put(kProgressRow, kSpinnerColumn, '*', kSpinnerAttr);
  screen.PutText(kDoneRow, 1, "DONE", kSpinnerAttr);
}

}  // namespace kaliven
