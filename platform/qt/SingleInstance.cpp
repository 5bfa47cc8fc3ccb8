/*
 * Keeps one primary copy per user with an fcntl write lock on a file named from a hash of the key.
 * The primary writes its pid into the file and turns SIGUSR1 into a byte on a pipe. A socket
 * notifier reads that byte on the event loop and emits showRequested. A later start fails to lock,
 * asks the kernel which process holds the lock and sends it SIGUSR1.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vpn {

namespace {

// The signal handler may only write to a pipe; the event loop reads it.
int showPipe[2] = {-1, -1};

void onShowSignal(int)
{
    // write may change errno, which the interrupted code could be reading, so errno is restored.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(showPipe[1], &byte, 1);
    errno = saved;
}

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/vpn-suite-") + QString::number(::getuid());
    QDir().mkpath(folder);
    return folder;
}

struct flock wholeFileLock()
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

} // namespace

SingleInstance::SingleInstance(const QString &applicationKey, QObject *parent) : QObject(parent)
{
    // The key may hold a path: the file is named by its hash.
    const QByteArray hash =
        QCryptographicHash::hash(applicationKey.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    // Only the first 16 hex digits of the hash are kept, giving names like single-instance-<16 hex
    // digits>.lock.
    m_lockPath = runtimeFolder() + QStringLiteral("/single-instance-") + QString::fromLatin1(hash) +
                 QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::tryBecomePrimary()
{
    if (m_lockFd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_lockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no lock to be had: rather two copies than none
    struct flock lock = wholeFileLock();
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        struct flock holder = wholeFileLock();
        // F_GETLK reports the process holding the conflicting lock. If the lock was freed between
        // the two calls it reads as F_UNLCK, and no signal is sent.
        if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0)
            ::kill(holder.l_pid, SIGUSR1);
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    // The lock alone decides who is primary; the pid in the file is only for someone reading it.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(fd, pid.constData(), pid.size(), 0);
    }

    // The pipe is made once per process; if that fails, this copy stays primary but cannot be
    // asked to show itself.
    if (showPipe[0] < 0 && ::pipe2(showPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return true;
    struct sigaction action
    {
    };
    action.sa_handler = onShowSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    m_notifier = new QSocketNotifier(showPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The non-blocking pipe is drained, so several signals that arrive together give a single
        // showRequested.
        while (::read(showPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit showRequested();
    });
    return true;
}

} // namespace vpn
