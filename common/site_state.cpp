// The three values every program establishes at start-up (site_config.h),
// kept apart from the code that sets them so that the activity log links
// without the configuration reader.
#include "common/site_config.h"

namespace kaliven {

std::string StartDirectory;
uint16_t NodeNumber = 0;
SiteSettings Settings;

}  // namespace kaliven
