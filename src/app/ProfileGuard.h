#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <optional>

// One copy of the app per profile. Two copies on one profile would each rewrite whole files (the user
// defaults, the purchase store) from their own memory, each dropping what the other wrote, and would both
// count study time. So the first start takes a lock file in the profile's data folder and listens on a local
// socket named after that folder; a later start on the same profile finds the lock held, asks the running
// copy through the socket to bring its window to the front, and ends. A lock whose holder does not answer on
// the socket is no copy of this profile (it crashed or was killed, or the lock file is damaged, or it names a
// process that is something else now) and is taken over.
//
// Only the app's own start (main) makes one: the suites make many sessions on one profile in one process.
class ProfileGuard : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        Held,       // this process has the profile (or nothing could lock it: it runs unguarded)
        Asked,      // another copy has it and was asked to raise its window
        Unanswered, // the lock could be neither taken nor taken over, and its holder did not answer
    };

    // `folder`: the profile's data folder, made when missing. Every way to it (a symlinked home) is the same
    // profile: the lock and the socket are named from where it really is.
    explicit ProfileGuard(const QString &folder, QObject *parent = nullptr);
    ~ProfileGuard() override;

    Claim claim();

    QString lockPath() const { return m_folder + QStringLiteral("/instance.lock"); }
    // The local socket's name for the profile in `folder`: one per profile, the same for every start on it,
    // through whichever path.
    static QString serverName(const QString &folder);

Q_SIGNALS:
    // A later start on this profile asked for the window.
    void raiseRequested();

private:
    void listen();
    bool askToRaise();
    bool takeOver(const std::optional<QByteArray> &judged);

    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
};
