/*
 * Defines the editor's shared variables, each zero or empty at start.
 */
#include "editor/editor_state.h"

namespace kaliven {

RotationSet CurrentSet{};
int32_t NextSetNumber = 0;
std::string LastSourceDir;

}  // namespace kaliven
