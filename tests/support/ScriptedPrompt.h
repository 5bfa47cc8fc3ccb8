#pragma once

#include "PasswordPrompt.h"

#include <deque>
#include <vector>

namespace testsupport {

/// Answers password requests from a list (nothing means Cancel; an empty list
/// cancels too) and keeps every request it was given.
class ScriptedPrompt : public vpn::PasswordPrompt
{
public:
    std::optional<std::string> askPassword(const Request &request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool asksOnTerminal() const override { return onTerminal; }
    std::deque<std::optional<std::string>> answers;
    bool onTerminal = false;
    std::vector<Request> requests;
};

} // namespace testsupport
