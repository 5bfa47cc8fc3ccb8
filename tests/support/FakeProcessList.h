#pragma once

#include "ProcessList.h"

#include <string>
#include <vector>

namespace testsupport {

/// A process list that holds the command names the test puts in it.
class FakeProcessList : public vpn::ProcessList
{
public:
    bool hasProcessNameContaining(std::string_view part) const override
    {
        ++asked;
        for (const auto &name : names) {
            if (name.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::vector<std::string> names;
    mutable int asked = 0;
};

} // namespace testsupport
