#pragma once

#include "PrivilegedExecutor.h"

namespace vpn {

/// Runs everything as the current user and pretends an administrator was asked.
/// Tests and the demo use it; it can be told to refuse every request.
class PrivilegedExecutorSandbox : public PrivilegedExecutor
{
public:
    explicit PrivilegedExecutorSandbox(bool refuse = false) : m_refuse(refuse) {}

    void setRefuse(bool refuse) { m_refuse = refuse; }
    bool hasRights() const { return m_hasRights; }

    bool createAuthorization() override;
    void freeAuthorization() override;
    ChildProcess executeWithPrivileges(const std::string &tool,
                                       const std::vector<std::string> &arguments,
                                       const std::string &input = {}) override;
    int passwordRequests() const override { return m_passwordRequests; }

private:
    bool m_refuse = false;
    bool m_hasRights = false;
    int m_passwordRequests = 0;
};

} // namespace vpn
