#pragma once

#include <string>

namespace vpn {

/// Messages to the user, shown on the program's main window with one button, and
/// questions with a choice of two.
class Alerts
{
public:
    virtual ~Alerts() = default;

    /// A critical message: something the user asked for did not happen.
    virtual void alertError(const std::string &message, const std::string &details = {}) = 0;
    /// An informational message: something the user asked for succeeded.
    virtual void alertSuccess(const std::string &message, const std::string &details = {}) = 0;
    /// Asks before going on; true when the user chose `acceptLabel`.
    virtual bool confirm(const std::string &message, const std::string &details,
                         const std::string &acceptLabel) = 0;
};

/// Opens files and web addresses with the desktop's default application.
class Workspace
{
public:
    virtual ~Workspace() = default;
    virtual bool openFile(const std::string &path) = 0;
    virtual bool openUrl(const std::string &url) = 0;
};

} // namespace vpn
