// The local time zone, read once per program (or per crawl) instead of
// looked at on every conversion.
//
// While TZ is unset, the C library's mktime stats the zone file on every
// call to see whether it changed. A program that converts a date per
// object names that same file in TZ at its start (PinLocalZone), so that
// the library reads it once and never looks again; the times computed are
// the ones the unset TZ gives. RefreshLocalZone, called where a long run
// begins (a crawl), reads the file again when it was replaced or changed
// since, so that a machine whose zone was changed is followed from the
// next crawl on. A TZ the person set is left as it is, and passed on to
// the programs started from here.
#pragma once

#include "platform/export.h"

namespace lumora {

// The zone file the C library reads while TZ is unset.
inline constexpr char kLocalZoneFile[] = "/etc/localtime";

// When TZ is unset, sets it to name `zone_file` and reads the zone. Does
// nothing when TZ is set (even to the empty string).
// REQUIRES: no other thread of the process runs (it changes the
// environment).
PLATFORM_EXPORT void PinLocalZone(const char* zone_file = kLocalZoneFile);

// While TZ holds what PinLocalZone set: when the zone file is no longer
// the one read (another file, or changed), the library reads it again.
// One stat of the file otherwise. Safe beside other threads: TZ, set
// already, is only replaced, which leaves the value another thread may be
// reading in place.
PLATFORM_EXPORT void RefreshLocalZone();

// True for the environment entry ("TZ=...") that PinLocalZone made. A
// program started from here gets the environment without it, as the
// person gave it, and pins its own zone when it converts dates.
PLATFORM_EXPORT bool IsPinnedZoneEntry(const char* entry);

}  // namespace lumora
