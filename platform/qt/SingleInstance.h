#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vpn {

/// One running copy of a program per user. The first start becomes the primary
/// copy; a later start finds it, asks it to show itself and should then end.
///
/// The primary holds a lock on a file in the user's runtime folder (the kernel
/// drops it with the process, however it ends, so no stale lock can block a start)
/// and learns of later starts through a signal sent to the pid the lock names.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    /// `applicationKey` names the program (and, for a sandbox, its root).
    explicit SingleInstance(const QString &applicationKey, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// True when this copy is now the primary one; false when another runs (it
    /// has been asked to show itself).
    bool tryBecomePrimary();

    QString lockFilePath() const { return m_lockPath; }

signals:
    /// A later start asked the primary copy to show itself.
    void showRequested();

private:
    QString m_lockPath;
    int m_lockFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vpn
