#include "ProfileGuard.h"

#include "AppLogging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
// The holder takes its lock a moment before it listens, and may be busy loading its window when asked.
constexpr int kConnectMs = 3000;
constexpr int kAnswerMs = 5000;

} // namespace

ProfileGuard::ProfileGuard(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_lock(lockPath()) {
    // A running copy keeps its lock however long it runs: only a holder that is gone makes it stale.
    m_lock.setStaleLockTime(0);
}

ProfileGuard::~ProfileGuard() {
    m_server.close();
}

QString ProfileGuard::serverName(const QString &folder) {
    const QString path = QFileInfo(folder).absoluteFilePath();
    return QStringLiteral("quorvel-") +
           QString::fromLatin1(
               QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

ProfileGuard::Claim ProfileGuard::claim() {
    QDir().mkpath(m_folder);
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
    if (askToRaise())
        return Claim::Asked;
    qint64 pid = 0;
    QString host;
    QString name;
    m_lock.getLockInfo(&pid, &host, &name);
    qCWarning(lcApp).noquote() << QStringLiteral("this profile is in use by %1 (process %2), which did not "
                                                 "answer; its lock is %3")
                                      .arg(name)
                                      .arg(pid)
                                      .arg(lockPath());
    return Claim::Unanswered;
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
