#pragma once

#include <optional>
#include <string>

namespace vpn {

/// The save and open dialogs, run modally over the program's window.
class Panels
{
public:
    virtual ~Panels() = default;

    /// Asks where to save a file; `proposedName` ("" for none) fills the name field.
    /// Nothing when the user cancels.
    virtual std::optional<std::string> runSavePanel(const std::string &proposedName) = 0;

    /// Asks for an existing file to open. Nothing when the user cancels.
    virtual std::optional<std::string> runOpenPanel() = 0;

    /// Asks for a folder (new folders may be made in the dialog); `title` is both the
    /// dialog's title and its confirm button's text. Nothing when the user cancels.
    virtual std::optional<std::string> runDirectoryPanel(const std::string &title) = 0;
};

/// The desktop's clipboard for plain text.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    /// Replaces the clipboard's content. A concealed text is marked as a secret, so
    /// clipboard managers keep it out of their history.
    virtual void setString(const std::string &text, bool concealed) = 0;

    /// The clipboard's plain text; nothing when it holds no text.
    virtual std::optional<std::string> string() const = 0;
};

} // namespace vpn
