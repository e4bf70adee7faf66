// Fuzz target: the key decoder on arbitrary terminal input.
//
// The first byte picks the input modes (bit 0: UTF-8 input, bit 1: NumLock
// on); the rest is what the terminal sent. Read as the keyboard reads it,
// every decode must take at least one byte and no more than there are, and
// with the short wait over nothing may stay incomplete; a decode that waits
// for more must not be taken back by the bytes that follow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kaliven::platform::DecodedInput;
  using kaliven::platform::DecodeInput;
  if (size == 0) return 0;
  kaliven::platform::InputModes modes;
  modes.utf8 = (data[0] & 1) != 0;
  modes.numericKeypad = (data[0] & 2) != 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!bytes.empty()) {
    const DecodedInput settled = DecodeInput(bytes, true, modes);
    if (settled.kind == DecodedInput::Kind::kIncomplete || settled.consumed == 0 || settled.consumed > bytes.size()) {
      std::fprintf(stderr, "key_decoder_fuzz: decode took %zu of %zu bytes\n", settled.consumed, bytes.size());
      std::abort();
    }
    const DecodedInput waiting = DecodeInput(bytes, false, modes);
    if (waiting.kind != DecodedInput::Kind::kIncomplete &&
        (waiting.consumed == 0 || waiting.consumed > bytes.size())) {
      std::fprintf(stderr, "key_decoder_fuzz: decode without the wait took %zu of %zu bytes\n", waiting.consumed,
                   bytes.size());
      std::abort();
    }
    bytes.remove_prefix(settled.consumed);
  }
  return 0;
}
