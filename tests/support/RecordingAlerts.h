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

/// A workspace that records what it was asked to open and answers as the test says.
class RecordingWorkspace : public vpn::Workspace
{
public:
    bool openFile(const std::string &path) override
    {
        opened.push_back(path);
        return succeeds;
    }
    bool openUrl(const std::string &url) override
    {
        opened.push_back(url);
        return succeeds;
    }
    std::vector<std::string> opened;
    /// False: as if no application could open anything.
    bool succeeds = true;
};

} // namespace testsupport

#include "Panels.h"

#include <optional>

namespace testsupport {

/// Dialogs answered by the test: each run returns the answer set beforehand.
class ScriptedPanels : public vpn::Panels
{
public:
    std::optional<std::string> runSavePanel(const std::string &proposedName) override
    {
        proposedNames.push_back(proposedName);
        return saveAnswer;
    }
    std::optional<std::string> runOpenPanel() override { return openAnswer; }
    std::optional<std::string> runDirectoryPanel(const std::string &title) override
    {
        directoryTitles.push_back(title);
        return directoryAnswer;
    }

    std::optional<std::string> saveAnswer, openAnswer, directoryAnswer;
    std::vector<std::string> proposedNames, directoryTitles;
};

/// A clipboard that remembers the last text put on it; it holds no text until a
/// test or a copy puts one there.
class RecordingPasteboard : public vpn::Pasteboard
{
public:
    void setString(const std::string &text, bool concealed) override
    {
        this->text = text;
        this->concealed = concealed;
        hasText = true;
        ++copies;
    }
    std::optional<std::string> string() const override
    {
        return hasText ? std::optional<std::string>(text) : std::nullopt;
    }
    std::string text;
    bool hasText = false;
    bool concealed = false;
    int copies = 0;
};

} // namespace testsupport
