#include "ProfileGuard.h"

#include "AppLogging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
// The holder takes its lock a moment before it listens, and may be busy loading its window when asked.
constexpr int kConnectMs = 3000;
constexpr int kAnswerMs = 5000;
// A take-over lasts a few milliseconds; the turn of a start that died in it passes soon.
constexpr int kTurnStaleMs = 2000;
// A lock file of ours is a few short lines; more of a damaged one is not read.
constexpr qint64 kMaxLockBytes = 4096;

// Where `folder` really is, through any symlink; as written while it does not exist.
QString realPath(const QString &folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Made first: only a folder that exists has a real path.
QString madeFolder(const QString &folder) {
    QDir().mkpath(folder);
    return realPath(folder);
}

// What the file holds, or nothing when it cannot be read (it is gone).
std::optional<QByteArray> contentOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kMaxLockBytes);
}

} // namespace

ProfileGuard::ProfileGuard(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(madeFolder(folder)), m_lock(lockPath()) {
    // A running copy keeps its lock however long it runs: only a holder that is gone makes it stale.
    m_lock.setStaleLockTime(0);
}

ProfileGuard::~ProfileGuard() {
    m_server.close();
}

QString ProfileGuard::serverName(const QString &folder) {
    const QString path = realPath(folder);
    return QStringLiteral("quorvel-") +
           QString::fromLatin1(
               QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

ProfileGuard::Claim ProfileGuard::claim() {
    if (m_lock.tryLock(0)) {
        listen();
        return Claim::Held;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        // A profile that cannot hold a lock file cannot hold the app's other files either; refusing to start
        // would not help the learner.
        qCWarning(lcApp) << "cannot take the lock" << lockPath() << "- starting without one";
        return Claim::Held;
    }
    // The lock is judged by whether its holder answers, and taken over only while it holds what was judged.
    const std::optional<QByteArray> judged = contentOf(lockPath());
    if (askToRaise())
        return Claim::Asked;
    if (takeOver(judged)) {
        listen();
        return Claim::Held;
    }
    // Another start took the profile meanwhile: that one is asked.
    if (askToRaise())
        return Claim::Asked;
    qCWarning(lcApp).noquote() << QStringLiteral(
                                      "this profile's lock %1 could not be taken over, and no copy "
                                      "answered on the profile")
                                      .arg(lockPath());
    return Claim::Unanswered;
}

bool ProfileGuard::takeOver(const std::optional<QByteArray> &judged) {
    // Starts that found the same lock at once take turns, so that only the first removes it: the next one
    // finds the first one's lock in its place, which it leaves.
    QLockFile turn(m_folder + QStringLiteral("/instance.takeover.lock"));
    turn.setStaleLockTime(kTurnStaleMs);
    if (!turn.tryLock(kConnectMs))
        return false;
    if (const std::optional<QByteArray> now = contentOf(lockPath()); now && now == judged) {
        // An empty or garbled lock (a crash while it was written, a damaged disk) names nobody, and one
        // naming a process that lives on (the number is another copy's now, on another profile) names no copy
        // of this profile: none answered on its socket.
        qint64 pid = 0;
        QString host;
        QString name;
        const QString holder = m_lock.getLockInfo(&pid, &host, &name)
                                   ? QStringLiteral("naming process %1, %2").arg(pid).arg(name)
                                   : QStringLiteral("unreadable");
        qCWarning(lcApp).noquote() << QStringLiteral(
                                          "the profile's lock %1 (%2) is taken over: no copy answers "
                                          "on this profile")
                                          .arg(lockPath(), holder);
        QFile::remove(lockPath());
    }
    return m_lock.tryLock(0);
}

void ProfileGuard::listen() {
    const QString name = serverName(m_folder);
    // The lock is ours: a socket left under this name is a gone copy's.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name)) {
        qCWarning(lcApp) << "a later start cannot reach this one:" << m_server.errorString();
        return;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            const auto read = [this, socket] {
                if (!socket->canReadLine()) {
                    // Nothing but one short line is ever sent: anything longer is not a start of ours.
                    if (socket->bytesAvailable() > kRaise.size())
                        socket->abort();
                    return;
                }
                if (socket->readLine(kRaise.size() + 1) == kRaise) {
                    qCDebug(lcApp) << "another start on this profile: the window comes to the front";
                    Q_EMIT raiseRequested();
                    socket->write(kDone);
                }
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, socket, read);
            read(); // what arrived before the connection was taken
        }
    });
}

bool ProfileGuard::askToRaise() {
    const QString name = serverName(m_folder);
    QLocalSocket socket;
    const QDeadlineTimer connecting(kConnectMs);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(connecting.remainingTime())))
            break;
        if (connecting.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    // Once written, the request is the holder's to read, also after this process ended; its answer (that
    // it read it) is waited for a while only, since it may still be making its window.
    const QDeadlineTimer answering(kAnswerMs);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           socket.waitForReadyRead(int(answering.remainingTime())))
        ;
    if (!socket.canReadLine() || socket.readLine() != kDone)
        qCDebug(lcApp) << "the copy holding this profile has not answered yet";
    return true;
}
