#pragma once

#include "Panels.h"

#include <optional>
#include <string>

namespace tarnwick {

/// The save, open and folder dialogs answered from the command's options. A save
/// without an answer takes the name the window would propose, in the current folder.
class ScriptedPanels : public vpn::Panels
{
public:
    std::optional<std::string> saveAnswer;
    std::optional<std::string> openAnswer;
    std::optional<std::string> directoryAnswer;
    /// The name the last save dialog proposed.
    std::string proposedName;

    std::optional<std::string> runSavePanel(const std::string &proposed) override
    {
        proposedName = proposed;
        return saveAnswer ? saveAnswer : std::optional<std::string>(proposed);
    }
    std::optional<std::string> runOpenPanel() override { return openAnswer; }
    std::optional<std::string> runDirectoryPanel(const std::string &) override
    {
        return directoryAnswer;
    }
};

/// A clipboard that only keeps what was put on it, so the command can print it.
class CapturingPasteboard : public vpn::Pasteboard
{
public:
    void setString(const std::string &text, bool) override { m_text = text; }
    std::optional<std::string> string() const override { return m_text; }

private:
    std::optional<std::string> m_text;
};

} // namespace tarnwick
