#include "SpeechSynthesizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QThread>
#include <QVoice>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Speech-dispatcher carries the espeak-ng voices, Mandarin and Cantonese among them; flite speaks English
// only.
const QString kPreferredEngine = QStringLiteral("speechd");

bool isCantonese(const QLocale &locale) {
    if (locale.language() == QLocale::Cantonese)
        return true;
    return locale.language() == QLocale::Chinese &&
           (locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao);
}

// espeak-ng names its regional voices by place ("English (America)"), not by territory code.
QString territoryHint(QLocale::Territory territory) {
    switch (territory) {
    case QLocale::UnitedStates:
        return QStringLiteral("America");
    case QLocale::UnitedKingdom:
        return QStringLiteral("Great Britain");
    default:
        return QLocale::territoryToString(territory);
    }
}

// Whether a server accepts a connection on the Unix socket at `path`.
bool answers(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.cbegin(), name.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// The speech daemon's socket where the client library looks for it by default: in the user's runtime folder,
// or their cache folder without one (as GLib's runtime folder falls back). Nothing when the environment names
// another address, which the library then follows.
std::optional<QString> defaultDaemonSocket() {
    if (qEnvironmentVariableIsSet("SPEECHD_ADDRESS"))
        return std::nullopt;
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("XDG_CACHE_HOME");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.cache");
    return folder + QStringLiteral("/speech-dispatcher/speechd.sock");
}

// How long a daemon of ours has to come up, and to end on its own when asked.
constexpr int kDaemonReadyMs = 10000;
constexpr int kDaemonPollMs = 20;
constexpr int kDaemonQuitMs = 200;

} // namespace

// A speech daemon the app started because none answered where the client library looks, so that it ends with
// the app. Left to the library, it would be spawned detached with its voice modules, and it ends only by its
// idle timeout, which a module without an audio output holds up for many minutes (its shutdown waits on the
// module for good). Here it runs in the foreground as the app's child, in a process group of its own with its
// modules, and is ended with them when the engine closes; should the app die first, the kernel kills it and
// its modules end as their pipe from it closes. Its log, some 2.5 MB a run of voice lists, goes to a folder
// of its own, removed with it, not appended to in the shared runtime folder. A daemon already answering is
// shared and never touched.
class OwnSpeechDaemon {
public:
    // Starts the daemon and waits until it answers; nothing when one answers already, or when ours cannot be
    // started (the command fails, autospawn is turned off, another copy won the race), in which case the
    // client library goes its own way. Nothing too when the app quits meanwhile (the speech thread is asked
    // to stop): the daemon takes a second or two to come up, which the quit would otherwise wait for.
    static std::unique_ptr<OwnSpeechDaemon> startUnlessRunning() {
        const std::optional<QString> socket = defaultDaemonSocket();
        if (!socket || answers(*socket))
            return nullptr;
        std::unique_ptr<OwnSpeechDaemon> daemon(new OwnSpeechDaemon());
        if (!daemon->m_logs.isValid())
            return nullptr;
        QProcess &process = daemon->m_process;
        // The command the client library would spawn (SPEECHD_CMD included), kept in the foreground.
        process.setProgram(qEnvironmentVariable("SPEECHD_CMD", QStringLiteral("/usr/bin/speech-dispatcher")));
        process.setArguments({QStringLiteral("--spawn"), QStringLiteral("--run-single"),
                              QStringLiteral("--log-dir"), daemon->m_logs.path(),
                              QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                              QStringLiteral("--socket-path"), *socket});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        const pid_t app = ::getpid();
        process.setChildProcessModifier([app] {
            ::setpgid(0, 0);
            // Sent when the thread that starts it, the speech thread, ends: it ends only after this daemon.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != app)
                ::_exit(1);
        });
        process.start();
        if (!process.waitForStarted())
            return nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!answers(*socket)) {
            if (QThread::currentThread()->isInterruptionRequested()) {
                daemon->end(); // nothing of it answers yet, so nothing to close in order
                return nullptr;
            }
            if (process.waitForFinished(kDaemonPollMs))
                return nullptr; // refused to start
            if (waited.hasExpired(kDaemonReadyMs))
                return nullptr; // too slow: ended as it goes
        }
        return daemon;
    }

    ~OwnSpeechDaemon() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (m_process.waitForFinished(kDaemonQuitMs))
            return; // it closed its modules itself
        // Stuck closing a module.
        end();
    }

private:
    OwnSpeechDaemon() = default;

    // The daemon and its modules end at once. Its group is its own while the daemon, not yet waited for, is
    // there.
    void end() {
        ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.kill();
        m_process.waitForFinished();
    }

    QTemporaryDir m_logs;
    QProcess m_process;
};

class QtSpeechEngine;

// Over QTextToSpeech, run on a thread of its own: speech-dispatcher takes seconds to start, and a daemon
// left without an audio device can block every later call, so nothing of it may run on the UI thread. The
// engine is started on the first utterance; speech-dispatcher is preferred for its Mandarin and Cantonese
// voices. Built into the media module only; the app reaches it through QtSpeechSynthesizer.
class ThreadedSpeechSynthesizer final : public SpeechSynthesizer {
public:
    ThreadedSpeechSynthesizer();
    ~ThreadedSpeechSynthesizer() override;

    Id speak(const Utterance &utterance) override;
    bool isSpeaking() const override { return m_current != 0; }
    void stopImmediately() override;

    void onEngineStarted(Id id);
    void onEngineFinished(Id id);

private:
    // Cleared when this object goes, so that a worker left behind stops reporting.
    std::shared_ptr<std::atomic<bool>> m_alive;
    QThread *m_thread = nullptr;
    QtSpeechEngine *m_engine = nullptr; // lives on m_thread
    Id m_nextId = 1;
    Id m_current = 0;
};

// The worker side: owns the QTextToSpeech and runs every call to it on the synthesizer's own thread. It
// reports back to the synthesizer through queued calls, which are dropped once the synthesizer is gone.
class QtSpeechEngine : public QObject {
public:
    using Id = SpeechSynthesizer::Id;

    QtSpeechEngine(ThreadedSpeechSynthesizer *owner, std::shared_ptr<std::atomic<bool>> ownerAlive)
        : m_owner(owner), m_ownerAlive(std::move(ownerAlive)) {}
    // Deleted on its thread as that ends: the utterance is cut off and the engine's connection closed here,
    // then a daemon the engine started is ended.
    ~QtSpeechEngine() override {
        if (m_tts && m_current != 0)
            m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
        m_tts.reset();
        m_daemon.reset();
    }

    // Whether a call of the synthesizer runs now (the first one starts the engine).
    bool busy() const { return m_busy; }

    void speak(Id id, const SpeechSynthesizer::Utterance &utterance) {
        m_busy = true;
        const auto done = qScopeGuard([this] { m_busy = false; });
        // Once the app quits, nothing more is started: the synthesizer no longer waits for this thread.
        QTextToSpeech *tts = *m_ownerAlive ? engine() : nullptr;
        if (!tts || !*m_ownerAlive) {
            report(id, false); // no engine: nothing is heard
            return;
        }
        if (m_current != 0) {
            m_current = 0;
            tts->stop(QTextToSpeech::BoundaryHint::Immediate);
        }
        for (const QString &locale : utterance.locales) {
            if (const std::optional<QVoice> voice = voiceFor(locale)) {
                if (voice->locale() != QLocale::c())
                    tts->setLocale(voice->locale());
                tts->setVoice(*voice);
                break;
            }
        }
        tts->setPitch(QtSpeechSynthesizer::enginePitch(utterance.pitchMultiplier));
        tts->setRate(QtSpeechSynthesizer::engineRate(utterance.rateFactor));
        m_current = id;
        m_started = false;
        tts->say(utterance.text);
    }

    void stop(Id id) {
        if (m_current != id || !m_tts)
            return;
        m_current = 0;
        if (daemonAnswers()) // a gone daemon has nothing left to stop
            m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
    }

private:
    // The engine, made on first use and made again when the speech daemon it spoke to went away (one that
    // was running already and ended, or was killed): a call over the dead connection would crash in the
    // client library, and nothing would be heard again this run. Without an engine, the next utterance tries
    // once more.
    QTextToSpeech *engine() {
        if (m_tts && !daemonAnswers()) {
            m_current = 0;
            m_tts.reset();
            m_daemon.reset();
            m_voices.clear();
        }
        if (m_tts)
            return m_tts.get();
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty())
            return nullptr;
        const QString name = engines.contains(kPreferredEngine) ? kPreferredEngine : engines.first();
        if (name == kPreferredEngine)
            m_daemon = OwnSpeechDaemon::startUnlessRunning();
        // Quitting while the daemon came up: no engine, whose client library would start a daemon of its own.
        if (QThread::currentThread()->isInterruptionRequested())
            return nullptr;
        auto tts = std::make_unique<QTextToSpeech>(name);
        if (tts->state() == QTextToSpeech::Error) {
            m_daemon.reset();
            return nullptr;
        }
        m_engineName = name;
        connect(tts.get(), &QTextToSpeech::stateChanged, this,
                [this](QTextToSpeech::State state) { onStateChanged(state); });
        m_tts = std::move(tts);
        return m_tts.get();
    }

    // Whether the daemon the engine was connected to still answers where the client library found it; an
    // engine of another kind, or a daemon at an address of the environment's choosing, is taken as it is.
    bool daemonAnswers() const {
        if (m_engineName != kPreferredEngine)
            return true;
        const std::optional<QString> socket = defaultDaemonSocket();
        return !socket || answers(*socket);
    }

    void onStateChanged(QTextToSpeech::State state) {
        if (m_current == 0)
            return; // the tail of an utterance already ended (a stop also ends in Ready)
        if (state == QTextToSpeech::Speaking) {
            if (!m_started) {
                m_started = true;
                report(m_current, true);
            }
            return;
        }
        // Ready before Speaking is still the previous utterance winding down; an error ends this one.
        if ((state == QTextToSpeech::Ready && m_started) || state == QTextToSpeech::Error)
            report(std::exchange(m_current, 0), false);
    }

    std::optional<QVoice> voiceFor(const QString &locale) {
        if (const auto cached = m_voices.constFind(locale); cached != m_voices.cend())
            return *cached;
        const std::optional<QVoice> found = findVoice(locale);
        m_voices.insert(locale, found);
        return found;
    }

    // A plain voice (not one of its "+variant" forms), preferring one named after the territory.
    static std::optional<QVoice> pick(const QList<QVoice> &voices, const QLocale &wanted) {
        const QString place = territoryHint(wanted.territory());
        std::optional<QVoice> plain;
        for (const QVoice &voice : voices) {
            if (voice.name().contains(u'+'))
                continue;
            if (wanted.territory() != QLocale::AnyTerritory &&
                voice.name().contains(place, Qt::CaseInsensitive))
                return voice;
            if (!plain)
                plain = voice;
        }
        if (plain)
            return plain;
        if (!voices.isEmpty())
            return voices.first();
        return std::nullopt;
    }

    std::optional<QVoice> findVoice(const QString &tag) {
        QTextToSpeech *tts = m_tts.get();
        const QLocale wanted(tag);
        QList<QLocale> candidates;
        if (wanted.language() != QLocale::C && wanted.language() != QLocale::AnyLanguage)
            candidates.append(wanted);
        if (isCantonese(wanted))
            candidates.append(QLocale(QLocale::Cantonese, QLocale::HongKong));

        const QList<QLocale> offered = tts->availableLocales();
        for (const QLocale &candidate : candidates) {
            for (const bool sameTerritory : {true, false}) {
                for (const QLocale &offeredLocale : offered) {
                    if (offeredLocale.language() != candidate.language() ||
                        (sameTerritory && offeredLocale.territory() != candidate.territory()))
                        continue;
                    tts->setLocale(offeredLocale);
                    if (auto voice = pick(tts->availableVoices(), candidate))
                        return voice;
                }
            }
        }

        // Voices whose language the engine could not name as a locale are listed under no locale at all.
        const QStringList hints = QtSpeechSynthesizer::voiceNameHints(tag);
        if (hints.isEmpty())
            return std::nullopt;
        tts->setLocale(QLocale::c());
        const QList<QVoice> unnamed = tts->availableVoices();
        for (const QString &hint : hints) {
            QList<QVoice> matching;
            for (const QVoice &voice : unnamed) {
                if (voice.name().startsWith(hint, Qt::CaseInsensitive))
                    matching.append(voice);
            }
            if (auto voice = pick(matching, QLocale(QLocale::AnyLanguage, QLocale::AnyTerritory)))
                return voice;
        }
        return std::nullopt;
    }

    void report(Id id, bool started) {
        if (!*m_ownerAlive)
            return;
        ThreadedSpeechSynthesizer *owner = m_owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, id, started] {
                if (started)
                    owner->onEngineStarted(id);
                else
                    owner->onEngineFinished(id);
            },
            Qt::QueuedConnection);
    }

    ThreadedSpeechSynthesizer *m_owner;
    std::shared_ptr<std::atomic<bool>> m_ownerAlive;
    std::unique_ptr<OwnSpeechDaemon> m_daemon; // outlives the engine's connection to it
    std::unique_ptr<QTextToSpeech> m_tts;
    QString m_engineName; // m_tts's
    std::atomic<bool> m_busy{false};
    QHash<QString, std::optional<QVoice>> m_voices; // by locale tag
    Id m_current = 0;
    bool m_started = false;

    friend class ThreadedSpeechSynthesizer;
};

namespace {
// How long closing waits for the thread to end once no call runs: the engine closes its connection and ends a
// daemon of ours (some 200 ms when a module holds it up).
constexpr unsigned long kShutdownWaitMs = 2000;
} // namespace

ThreadedSpeechSynthesizer::ThreadedSpeechSynthesizer() : m_alive(std::make_shared<std::atomic<bool>>(true)) {}

ThreadedSpeechSynthesizer::~ThreadedSpeechSynthesizer() {
    *m_alive = false;
    if (!m_thread)
        return;
    // A call under way is not waited for: the engine's start (a second or two while a daemon loads its
    // modules) or an utterance a daemon without an audio output holds for good. The app's quit would wait for
    // it, though nothing is written there.
    const bool busy = m_engine->busy();
    m_thread->requestInterruption(); // a daemon of ours still coming up is ended
    m_thread->quit();
    if (!busy && m_thread->wait(kShutdownWaitMs)) {
        delete m_thread; // the engine went with the thread's end (deleteLater)
        return;
    }
    // The thread and its engine are left to themselves (deleting a running thread would abort) and no longer
    // report; the thread goes once its call returns, or with the process.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->isFinished())
        delete m_thread;
}

SpeechSynthesizer::Id ThreadedSpeechSynthesizer::speak(const Utterance &utterance) {
    if (m_current != 0)
        stopImmediately();
    if (!m_thread) {
        m_thread = new QThread();
        m_thread->setObjectName(QStringLiteral("speech"));
        m_engine = new QtSpeechEngine(this, m_alive);
        m_engine->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
        m_thread->start();
    }
    const Id id = m_nextId++;
    m_current = id;
    QtSpeechEngine *engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine, id, utterance] { engine->speak(id, utterance); }, Qt::QueuedConnection);
    return id;
}

void ThreadedSpeechSynthesizer::stopImmediately() {
    const Id stopped = std::exchange(m_current, 0);
    if (stopped == 0)
        return;
    QtSpeechEngine *engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine, stopped] { engine->stop(stopped); }, Qt::QueuedConnection);
    Q_EMIT finished(stopped);
}

void ThreadedSpeechSynthesizer::onEngineStarted(Id id) {
    if (id != 0 && id == m_current)
        Q_EMIT started(id);
}

void ThreadedSpeechSynthesizer::onEngineFinished(Id id) {
    if (id == 0 || id != m_current)
        return; // already ended here (stopped), or an older utterance
    m_current = 0;
    Q_EMIT finished(id);
}

// The media module's factory, looked up by name when the app speaks for the first time.
extern "C" Q_DECL_EXPORT SpeechSynthesizer *qvl_make_speech_synthesizer() {
    return new ThreadedSpeechSynthesizer();
}
