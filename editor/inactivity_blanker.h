// The inactivity blanker: after 45 seconds without a key the screen scrolls
// away upwards, line by line, and comes back unchanged with the next key.
//
// It plugs into the toolkit's command processors as their get-key and
// key-pressed hooks. The get-key hook starts a 45-second timer on the
// platform clock and polls the key-pressed hook until a key is waiting; the
// key-pressed hook reports a waiting key at once, otherwise it idles one
// short step and, once the timer has run out, blanks the screen:
// the whole screen saved, the cursor hidden, the screen scrolled up by one
// line, screen-height times, 30 ms apart (the background pattern comes in
// from below), a wait for a key without reading it, then the cursor and the
// saved screen back.
//
// The key that ends the blanker only wakes the screen: it is read and
// dropped, and the get-key hook waits on with a fresh timer. A sysop who
// wakes the screen with Esc, or with a key that would act, must not end the
// editor or change a field by it.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/command_processor.h"

namespace kaliven {

constexpr uint32_t kInactivityMs = 45 * 1000;  // 819 BIOS clock ticks
constexpr uint32_t kBlankerScrollStepMs = 30;

// The hooks; nullopt from the get-key hook when no key will ever come
// (standard input ended).
std::optional<uint16_t> BlankerGetKey();
bool BlankerKeyPressed();
// Blanks the screen now and waits for a key (without reading it).
void InactivityBlanker();

// Installs both hooks on processor.
void InstallInactivityBlanker(ui::CommandProcessor& processor);

// Test hook: KALIVEN_TEST_INACTIVITY_SECONDS=n sets the time without a key
// after which the screen blanks (end-to-end tests that keep the editor
// waiting on a fake clock). Never set in production.
void InstallInactivityTimeFromEnvironment();

}  // namespace kaliven
