#pragma once

#include "PlistValue.h"

namespace vpn::detail {

/// The binary form ("bplist00") of a value the caller has already checked can be
/// written. Linear in the size of the tree: every value is one object, written once,
/// in depth-first order with the root first.
Bytes writeBinaryPlist(const PlistValue &root);

} // namespace vpn::detail
