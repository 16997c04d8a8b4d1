#include "ProfileGuard.h"

#include "AppLogging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
// The holder takes its lock a moment before it listens, and answers only once its window is made (a slow
// machine, a sanitized build: several seconds).
constexpr int kConnectMs = 3000;
constexpr int kAnswerMs = 15000;
// The longest path a local socket can have (sockaddr_un's 108 bytes, the last one the terminating zero).
constexpr qsizetype kMaxSocketPath = 107;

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

// The user's runtime folder, where it is theirs alone (as the desktop makes it: owned by them, closed to
// others); empty otherwise.
QString privateRuntimeFolder() {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!folder.startsWith('/') || ::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return QFile::decodeName(folder);
}

} // namespace

ProfileGuard::ProfileGuard(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(madeFolder(folder)) {}

ProfileGuard::~ProfileGuard() {
    m_server.close();
    // The lock file stays where it is: removing it could let a start that opened it meanwhile lock a file
    // no later start sees. Closing it lets the lock go (as the process ending would anyway).
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

QString ProfileGuard::serverName(const QString &folder) {
    const QString profile = realPath(folder);
    const QString runtime = privateRuntimeFolder();
    const QString path =
        runtime.isEmpty()
            ? profile + QStringLiteral("/instance.socket")
            : runtime + QStringLiteral("/quorvel-") +
                  QString::fromLatin1(QCryptographicHash::hash(profile.toUtf8(), QCryptographicHash::Sha256)
                                          .toHex()
                                          .left(24));
    return QFile::encodeName(path).size() <= kMaxSocketPath ? path : QString();
}

ProfileGuard::Claim ProfileGuard::claim() {
    switch (takeLock()) {
    case Lock::Taken:
        listen();
        return Claim::Held;
    case Lock::Unavailable:
        // A profile that cannot hold a lock cannot be guarded; refusing to start would not help the learner.
        return Claim::Held;
    case Lock::HeldElsewhere:
        break;
    }
    if (askToRaise())
        return Claim::Asked;
    // The copy may have been ending while it was asked.
    if (takeLock() == Lock::Taken) {
        listen();
        return Claim::Held;
    }
    qCWarning(lcApp).noquote()
        << QStringLiteral("another copy of the app runs on this profile (%1) and does not answer; "
                          "end it before starting the app again")
               .arg(m_folder);
    return Claim::Unanswered;
}

ProfileGuard::Lock ProfileGuard::takeLock() {
    if (m_lockFile < 0) {
        const QByteArray path = QFile::encodeName(lockPath());
        m_lockFile = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A lock needs no write: a file left in a folder that cannot be written, or on a full disk, is
        // locked as it is.
        if (m_lockFile < 0)
            m_lockFile = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_lockFile < 0)
            return unavailable(errno);
    }
    int result;
    do
        result = ::flock(m_lockFile, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::HeldElsewhere : unavailable(errno);
}

ProfileGuard::Lock ProfileGuard::unavailable(int error) const {
    qCWarning(lcApp).noquote() << QStringLiteral("cannot lock %1 (%2) - starting without a lock")
                                      .arg(lockPath(), QString::fromLocal8Bit(std::strerror(error)));
    return Lock::Unavailable;
}

void ProfileGuard::listen() {
    const QString name = serverName(m_folder);
    if (name.isEmpty()) {
        qCWarning(lcApp) << "a later start cannot reach this one: no room for a socket's path";
        return;
    }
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
    if (name.isEmpty())
        return false;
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
    // The kernel takes the connection and the request even from a copy that is stopped: only its answer
    // tells that it runs.
    const QDeadlineTimer answering(kAnswerMs);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           socket.waitForReadyRead(int(answering.remainingTime())))
        ;
    return socket.canReadLine() && socket.readLine() == kDone;
}
