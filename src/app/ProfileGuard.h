#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One copy of the app per profile. Two copies on one profile would each rewrite whole files (the user
// defaults, the purchase store) from their own memory, each dropping what the other wrote, and would both
// count study time.
//
// Whether a copy runs is told by the kernel: the first start holds an advisory lock (flock) on
// `instance.lock` in the profile's data folder for as long as it runs, and the kernel lets it go when that
// process ends, however it ends. What the file holds means nothing, so a leftover, empty or damaged one is
// simply locked again, with no write (a read-only folder or a full disk does not keep the app from starting).
// A later start that finds the lock held asks the holder, over a local socket, to bring its window to the
// front and ends; a holder that does not answer (stopped, stuck) is still a copy of this profile, and the
// later start says so and ends with a failure rather than run beside it.
//
// The socket lives where only the learner can make files: the user's runtime folder, else the profile itself,
// never the temporary folder (which another user shares, another start may see elsewhere, and cleaners
// empty).
//
// Only the app's own start (main) makes one: the suites make many sessions on one profile in one process.
class ProfileGuard : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        Held,       // this process has the profile (or nothing could lock it: it runs unguarded)
        Asked,      // another copy has it and was asked to raise its window
        Unanswered, // another copy has it and did not answer
    };

    // `folder`: the profile's data folder, made when missing. Every way to it (a symlinked home) is the same
    // profile: the lock and the socket are named from where it really is.
    explicit ProfileGuard(const QString &folder, QObject *parent = nullptr);
    ~ProfileGuard() override;

    Claim claim();

    QString lockPath() const { return m_folder + QStringLiteral("/instance.lock"); }
    // The path of the local socket for the profile in `folder`: one per profile, the same for every start on
    // it through whichever path; empty when no place for it has room for the path (a socket's path is at most
    // 107 bytes).
    static QString serverName(const QString &folder);

Q_SIGNALS:
    // A later start on this profile asked for the window.
    void raiseRequested();

private:
    enum class Lock { Taken, HeldElsewhere, Unavailable };
    Lock takeLock();
    Lock unavailable(int error) const; // said on stderr
    void listen();
    bool askToRaise();

    QString m_folder;
    int m_lockFile = -1; // open, and locked, for the whole run once taken
    QLocalServer m_server;
};
