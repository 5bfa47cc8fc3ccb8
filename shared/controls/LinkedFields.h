#pragma once

#include "Control.h"
#include "Observable.h"

#include <string>

namespace vpn {

/// Keeps a text property and the two fields that show it, one plain and one masked,
/// in step: whichever of the three changes, the other two follow. The holders must
/// outlive each other's use, as members of one controller do.
inline void linkFields(Property<std::string> &property, TextField &plain, TextField &masked)
{
    property.addListener([&property, &plain, &masked] {
        plain.setStringValue(property.value());
        masked.setStringValue(property.value());
    });
    plain.addListener([&property, &plain] { property.setValue(plain.stringValue()); });
    masked.addListener([&property, &masked] { property.setValue(masked.stringValue()); });
}

} // namespace vpn
