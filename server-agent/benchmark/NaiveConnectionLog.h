#pragma once

#include "ConnectionLog.h"

#include <string>
#include <string_view>

namespace brisken::reference {

/// The connection record read the plain way, for checking and measuring the fast
/// reading against: the whole log read and split into lines for this one address,
/// the anchor looked for line by line from the end, then the user name and the
/// label line by line from the anchor.
ConnectionRecord naiveRecordInText(std::string_view log, const std::string &address);

/// The same for a log file of any size, read afresh for every call ("" when
/// unreadable).
ConnectionRecord naiveRecord(const std::string &logPath, const std::string &address);

} // namespace brisken::reference
