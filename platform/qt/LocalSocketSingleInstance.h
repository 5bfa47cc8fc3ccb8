#pragma once

#include "SingleInstance.h"

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <memory>

namespace vpn {

/// One instance per key through a lock file and a local socket in a folder of the
/// account's own (PrivateRuntimeFolder: never a shared one such as /tmp, and
/// refused when another account owns it or can write into it). The first instance
/// holds the lock for its whole life and listens on the socket; a later start finds
/// the lock taken, connects and asks for the window. A lock left by an instance
/// that died is taken over, and its socket replaced.
class LocalSocketSingleInstance : public SingleInstance
{
public:
    /// `folder` holds the lock and the socket; empty: the account's runtime folder.
    explicit LocalSocketSingleInstance(const std::string &key, const QString &folder = {});
    ~LocalSocketSingleInstance() override;

    Claim claim(std::function<void()> onActivate) override;
    std::string refusal() const override { return m_refusal; }

    QString socketPath() const { return m_socketPath; }

private:
    bool askRunningInstance() const;

    QString m_socketPath;
    std::string m_refusal;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vpn
