/*
 * Enforces one running instance per key. The constructor finds a private folder and derives the
 * lock and socket paths from it. claim() then either takes the lock and listens on the socket, or
 * finds the lock held and connects to wake the holder. A folder problem leaves no lock, so claim()
 * refuses. The server lives as long as this object and is closed in the destructor, and each
 * incoming connection counts as one activation, whatever it sends.
 */
#include "LocalSocketSingleInstance.h"

#include "PrivateRuntimeFolder.h"

#include <QLocalSocket>
#include <QThread>

namespace vpn {

namespace {

constexpr char kActivate[] = "activate\n";

} // namespace

LocalSocketSingleInstance::LocalSocketSingleInstance(const std::string &key, const QString &folder)
{
    const PrivateRuntimeFolder place = folder.isEmpty()
                                           ? PrivateRuntimeFolder::forThisAccount()
                                           : PrivateRuntimeFolder::at(folder.toStdString());
    // With a problem no lock file is made, which is what makes claim() return Refused.
    if (!place.problem.empty()) {
        m_refusal = place.problem;
        return;
    }
    const QString base = QString::fromStdString(place.path + "/" + key);
    m_socketPath = base + QStringLiteral(".socket");
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(std::chrono::milliseconds::zero());
}

LocalSocketSingleInstance::~LocalSocketSingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Claim LocalSocketSingleInstance::claim(std::function<void()> onActivate)
{
    if (!m_lock)
        return Claim::Refused;
    // tryLock(0) does not wait. A held lock means another instance runs, and the answer is
    // AnotherRuns even when that instance never replies.
    if (!m_lock->tryLock(0)) {
        if (!askRunningInstance())
            qWarning("Another instance holds %s but does not answer.",
                     qPrintable(m_lock->fileName()));
        return Claim::AnotherRuns;
    }
    // The lock is ours: a socket file left here belongs to an instance that died.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    // UserAccessOption restricts the socket to the user running this process.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(),
                     [this, onActivate = std::move(onActivate)] {
                         // Drains every pending connection and runs onActivate once for each one;
                         // nothing the peer writes is ever read.
                         while (QLocalSocket *peer = m_server->nextPendingConnection()) {
                             QObject::connect(peer, &QLocalSocket::disconnected, peer,
                                              &QObject::deleteLater);
                             if (onActivate)
                                 onActivate();
                         }
                     });
    // A listen failure is only warned about: the lock is still held, so Mine is returned and later
    // starts will find no one answering.
    if (!m_server->listen(m_socketPath))
        qWarning("Cannot listen on %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server->errorString()));
    return Claim::Mine;
}

bool LocalSocketSingleInstance::askRunningInstance() const
{
    // The first instance may hold the lock a moment before it listens.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Up to 20 tries, each waiting up to 250 ms to connect plus a 100 ms pause, so about 7
        // seconds before giving up.
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(250)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace vpn
