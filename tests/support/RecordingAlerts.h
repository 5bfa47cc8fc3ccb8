#pragma once

#include "Alerts.h"

#include <string>
#include <vector>

namespace testsupport {

/// Alerts that record what was shown and answer questions as the test says.
class RecordingAlerts : public vpn::Alerts
{
public:
    void alertError(const std::string &message, const std::string &details = {}) override
    {
        errors.push_back(message + (details.empty() ? "" : "\n" + details));
    }
    void alertSuccess(const std::string &message, const std::string &details = {}) override
    {
        successes.push_back(message + (details.empty() ? "" : "\n" + details));
    }
    bool confirm(const std::string &message, const std::string &details,
                 const std::string &) override
    {
        questions.push_back(message + (details.empty() ? "" : "\n" + details));
        return answer;
    }

    bool answer = false;
    std::vector<std::string> errors;
    std::vector<std::string> successes;
    std::vector<std::string> questions;
};

/// A workspace that records what it was asked to open.
class RecordingWorkspace : public vpn::Workspace
{
public:
    bool openFile(const std::string &path) override
    {
        opened.push_back(path);
        return true;
    }
    bool openUrl(const std::string &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace testsupport
