// The pack utility's banner: rows 1 to 3 of the screen.
//
//   row 1  blank, DAh, 76 x C4h, BFh, blank      box top      1Bh / 07h
//   row 2  blank, B3h, 76 blanks, B3h, blank     box sides    1Bh / 07h
//          copyright line at column 3, centred in 76 columns,
//          with a wide gap of blanks in its middle             1Eh / 07h
//          title centred on the row, over that gap             1Fh / 0Fh
//   row 3  blank, C0h, 76 x C4h, D9h, blank      box bottom   1Bh / 07h
//
// Attributes are colour / monochrome (NO_COLOR). The banner is written
// straight into the cell screen; the cursor does not move.
#pragma once

#include <string>

namespace kaliven {

inline constexpr char kPackTitle[] = "KALIVEN! PRUNDEX v1.0";

// The 76 columns of the copyright line, year and maker on either side of
// the gap that the title covers.
std::string PackCopyrightLine();

void PaintPackBanner();

}  // namespace kaliven
