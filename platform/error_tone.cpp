#include "platform/error_tone.h"

#include <unistd.h>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace kaliven::platform {

namespace {
int tonesSounded = 0;
}

void SoundErrorTone() {
  ++tonesSounded;
  if (!TerminalStarted()) return;
  Present();  // the picture first, so the tone belongs to what is shown
  const char bell = '\a';
  ssize_t written = write(STDOUT_FILENO, &bell, 1);
  (void)written;  // a lost bell is no failure
}

int ErrorTonesSoundedForTesting() { return tonesSounded; }

}  // namespace kaliven::platform
