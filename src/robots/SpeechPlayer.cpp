/*
 * Reads one message aloud at a time, using audio fetched from the service or the local speech
 * synthesizer, and tracks which message is being read and which one went unheard. Each start or
 * stop bumps a generation counter, and after every wait the coroutines check
 * isCurrent(generation), so a stopped or replaced request drops its result. play asks once whether
 * server speech is enabled, then fetches and loads audio, and falls back to the system voice on
 * any failure. A single-shot watchdog first bounds how long playback may take to start, then how
 * long it may run. When it expires, server audio that never started goes to the system voice, and
 * a silent utterance is marked unheard.
 */
#include "SpeechPlayer.h"

#include "Graphemes.h"

#include "Analytics.h"
#include "ApiError.h"
#include "AppSession.h"
#include "AudioPlayer.h"
#include "ErrorText.h"
#include "RobotStore.h"
#include "RobotsAPIClient.h"
#include "RobotsLogging.h"
#include "Settled.h"
#include "SpeechSynthesizer.h"

#include <QQmlEngine>

#include <algorithm>
#include <limits>

namespace {

const QString kPlayEvent = QStringLiteral("tts_play");

} // namespace

// Without an injected store the shared one is used; a null synthesizer is allowed, and
// speakWithSystemVoice then ends the reading as unheard.
SpeechPlayer::SpeechPlayer(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_store(dependencies.store ? dependencies.store : &RobotStore::shared()),
      m_synth(std::move(dependencies.synthesizer)),
      m_makeAudioPlayer(std::move(dependencies.makeAudioPlayer)), m_track(std::move(dependencies.track)),
      m_startTimeoutMs(dependencies.startTimeoutMs), m_finishSlackMs(dependencies.finishSlackMs),
      m_msPerCharacter(dependencies.msPerCharacter) {
    // One timer serves as both the start timeout and the finish deadline, restarted with a new
    // interval at each stage.
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &SpeechPlayer::onWatchdog);
    if (m_synth) {
        connect(m_synth.get(), &SpeechSynthesizer::started, this, &SpeechPlayer::onSynthesizerStarted);
        connect(m_synth.get(), &SpeechSynthesizer::finished, this, &SpeechPlayer::onSynthesizerFinished);
    }
}

SpeechPlayer::~SpeechPlayer() {
    if (m_player)
        m_player->stop();
}

SpeechPlayer &SpeechPlayer::shared() {
    // Wires the real synthesizer, the audio-player factory and analytics into an instance that is
    // created once and never deleted.
    static SpeechPlayer *const instance = new SpeechPlayer(Dependencies{
        &RobotStore::shared(),
        std::make_shared<QtSpeechSynthesizer>(),
        &MediaAudioPlayer::make,
        [](const QString &name, const QHash<QString, QString> &props) {
            Analytics::shared().track(name, props);
        },
    });
    return *instance;
}

SpeechPlayer *SpeechPlayer::create(QQmlEngine *, QJSEngine *) {
    SpeechPlayer *player = &shared();
    QQmlEngine::setObjectOwnership(player, QQmlEngine::CppOwnership);
    return player;
}

QString SpeechPlayer::speakingIdText() const {
    // An empty string stands for nothing being read, which is easier for QML than an empty
    // optional.
    return m_speakingId ? m_speakingId->toString(QUuid::WithoutBraces) : QString();
}

QString SpeechPlayer::unheardIdText() const {
    return m_unheardId ? m_unheardId->toString(QUuid::WithoutBraces) : QString();
}

QVariant SpeechPlayer::serverEnabledValue() const {
    // An invalid QVariant means not yet known, so QML can tell unknown apart from false.
    return m_serverEnabled ? QVariant(*m_serverEnabled) : QVariant();
}

bool SpeechPlayer::isSpeaking(const QString &id) const {
    // An id that does not parse gives a null QUuid, which never matches.
    const QUuid uuid(id);
    return m_speakingId && !uuid.isNull() && *m_speakingId == uuid;
}

QString SpeechPlayer::speakableText(const QString &text) {
    // Removes each marker wherever it occurs, not only in pairs, in the order listed: "**Hi** `x`"
    // becomes "Hi `x`", then "Hi x". A "$" is dropped anywhere, so "$5" is read as "5".
    static const QString markers[] = {
        QStringLiteral("**"),  QStringLiteral("__"),  QStringLiteral("`"),
        QStringLiteral("#"),   QStringLiteral("\\("), QStringLiteral("\\)"),
        QStringLiteral("\\["), QStringLiteral("\\]"), QStringLiteral("$"),
    };
    QString cleaned = text;
    for (const QString &marker : markers)
        cleaned.remove(marker, Qt::CaseSensitive);
    return cleaned.trimmed();
}

void SpeechPlayer::setSpeakingId(const std::optional<QUuid> &id) {
    if (id == m_speakingId)
        return;
    m_speakingId = id;
    Q_EMIT speakingIdChanged();
}

void SpeechPlayer::setUnheardId(const std::optional<QUuid> &id) {
    if (id == m_unheardId)
        return;
    m_unheardId = id;
    Q_EMIT unheardIdChanged();
}

// Moves the id from speaking to unheard, so the screen can show that this text was never heard.
void SpeechPlayer::endUnheard() {
    const std::optional<QUuid> id = m_speakingId;
    setSpeakingId(std::nullopt);
    setUnheardId(id);
}

void SpeechPlayer::setServerEnabled(bool enabled) {
    if (m_serverEnabled == enabled)
        return;
    m_serverEnabled = enabled;
    Q_EMIT serverEnabledChanged();
}

void SpeechPlayer::setScene(const QString &scene) {
    if (scene == m_scene)
        return;
    m_scene = scene;
    Q_EMIT sceneChanged();
}

void SpeechPlayer::record(const QString &voiceKind) {
    if (m_track)
        m_track(kPlayEvent, {{QStringLiteral("voice"), voiceKind}});
}

void SpeechPlayer::toggleSpeech(const QString &text, const QUuid &id, AppSession *session,
                                const QString &scene) {
    setScene(scene);
    // Every toggle clears the unheard mark. The same id a second time stops the reading; any other
    // id stops the current reading first.
    setUnheardId(std::nullopt);
    if (m_speakingId == id) {
        stop();
        return;
    }
    stop();
    const QString cleaned = speakableText(text);
    // Text made only of markers reads nothing, and the speaking id stays cleared by stop().
    if (cleaned.isEmpty())
        return;
    const quint64 generation = ++m_generation;
    setSpeakingId(id);
    // Not kept: a newer toggle or a stop makes it stale instead of cancelling it.
    play(cleaned, generation, QPointer<AppSession>(session));
}

void SpeechPlayer::stop() {
    // Bumping the generation makes every pending step of play stale, and those steps then return
    // on their next check.
    ++m_generation;
    m_watchdog.stop();
    m_audioText.clear();
    if (m_player) {
        m_player->stop();
        m_player.reset();
        Q_EMIT playerChanged();
    }
    // Forget the utterance first: the synthesizer reports the stopped one as finished, and that report is
    // no news for anyone.
    m_utterance = 0;
    if (m_synth && m_synth->isSpeaking())
        m_synth->stopImmediately();
    setSpeakingId(std::nullopt);
}

QCoro::Task<void> SpeechPlayer::play(QString text, quint64 generation, QPointer<AppSession> session) {
    QPointer<SpeechPlayer> self(this);
    // The desktop has no audio session to prepare: the default output device is used as it is.
    const bool server = co_await refreshCapabilities(session);
    // Each wait is followed by the same check, because a stop, a newer toggle or destruction of
    // the player can happen during any of them.
    if (!self || !isCurrent(generation))
        co_return;
    if (server) {
        const std::optional<QByteArray> audio = co_await fetchServerAudio(text, session);
        if (!self || !isCurrent(generation))
            co_return; // stopped or replaced meanwhile: the bytes are dropped
        if (audio) {
            // No factory, no player or audio that fails to load all fall through to the system
            // voice.
            std::shared_ptr<AudioPlayer> player = m_makeAudioPlayer ? m_makeAudioPlayer() : nullptr;
            if (player) {
                const bool loaded = co_await player->load(*audio);
                if (!self || !isCurrent(generation))
                    co_return;
                if (loaded) {
                    startAudio(std::move(player), text, generation);
                    co_return;
                }
            }
        }
    }
    // Reached when server speech is off, the fetch failed or the audio did not load.
    speakWithSystemVoice(text, generation);
}

void SpeechPlayer::startAudio(std::shared_ptr<AudioPlayer> player, const QString &text, quint64 generation) {
    AudioPlayer *raw = player.get();
    // Both handlers capture the raw player and the generation, so signals from a replaced player
    // or a stale request are ignored; m_audioStarted blocks a second started signal.
    connect(raw, &AudioPlayer::started, this, [this, raw, generation] {
        if (m_player.get() != raw || !isCurrent(generation) || m_audioStarted)
            return;
        m_audioStarted = true;
        record(QStringLiteral("server"));
        const qint64 duration = raw->durationMs();
        // Without a known duration the length is estimated from the text: for example, 40
        // graphemes at 60 ms each give 2400 ms, plus the slack. The result is clamped because
        // QTimer takes an int.
        const qint64 estimate =
            duration > 0 ? duration : qint64(Graphemes::count(m_audioText)) * qint64(m_msPerCharacter);
        m_watchdog.start(int(std::min<qint64>(estimate + m_finishSlackMs, std::numeric_limits<int>::max())));
    });
    connect(raw, &AudioPlayer::finished, this, [this, raw, generation](bool) {
        if (m_player.get() != raw || !isCurrent(generation))
            return;
        // The player stays until the next stop; only the reading is over.
        m_watchdog.stop();
        m_audioText.clear();
        setSpeakingId(std::nullopt);
    });
    // The state is set and the handlers are connected before play(), so a started or finished
    // signal emitted from within play() finds everything in place.
    m_player = std::move(player);
    m_audioStarted = false;
    m_audioText = text;
    Q_EMIT playerChanged();
    // Had started never arrived, onWatchdog would hand the text to the system voice.
    m_watchdog.start(m_startTimeoutMs);
    raw->play();
}

void SpeechPlayer::speakWithSystemVoice(const QString &text, quint64 generation) {
    if (!isCurrent(generation))
        return;
    const std::optional<RobotCatalog::Voice> voice = m_store->voiceForScene(m_scene);
    SpeechSynthesizer::Utterance utterance;
    utterance.text = text; // the whole text: the 600-character cut is the service's
    utterance.pitchMultiplier = voice ? float(voice->pitch) : 1.0f;
    // The voice's rate is slowed by a further 5 percent; without a voice, pitch and rate are 1.
    utterance.rateFactor = 0.95f * (voice ? float(voice->rate) : 1.0f);
    // The speech locale of the language in effect, else Mandarin, else whatever the engine speaks by default.
    utterance.locales = {m_store->speechLanguage(), QStringLiteral("zh-CN")};
    // An id of 0 means no utterance was queued.
    const SpeechSynthesizer::Id id = m_synth ? m_synth->speak(utterance) : 0;
    if (id == 0) {
        // No synthesizer: nothing is heard, and the text is no longer being read.
        endUnheard();
        return;
    }
    m_utterance = id;
    m_utteranceStarted = false;
    m_utteranceRate = utterance.rateFactor;
    // Kept for the deadline that onSynthesizerStarted computes.
    m_utteranceCharacters = Graphemes::count(text);
    m_watchdog.start(m_startTimeoutMs);
}

void SpeechPlayer::onSynthesizerStarted(quint64 utterance) {
    if (utterance == 0 || utterance != m_utterance || m_utteranceStarted)
        return;
    m_utteranceStarted = true;
    record(QStringLiteral("system"));
    // The deadline grows as the rate drops, and the rate is floored at 0.1: 100 graphemes at 50 ms
    // each and a rate of 0.95 give about 5263 ms, plus the slack.
    const double rate = m_utteranceRate > 0.1f ? double(m_utteranceRate) : 0.1;
    const double expected = double(m_utteranceCharacters) * double(m_msPerCharacter) / rate;
    m_watchdog.start(int(std::min(expected + m_finishSlackMs, double(std::numeric_limits<int>::max()))));
}

void SpeechPlayer::onSynthesizerFinished(quint64 utterance) {
    if (utterance == 0 || utterance != m_utterance)
        return; // an earlier utterance: not ours to end
    // Finishing before starting means the engine made no sound, so the reading counts as unheard.
    m_utterance = 0;
    m_watchdog.stop();
    if (m_utteranceStarted)
        setSpeakingId(std::nullopt);
    else
        endUnheard(); // no voice took it
}

void SpeechPlayer::onWatchdog() {
    const quint64 generation = m_generation;
    if (m_player) {
        // Audio that started and then overran its deadline just stops; audio that never started is
        // retried with the system voice.
        const bool neverStarted = !m_audioStarted;
        const QString text = m_audioText;
        m_player->stop();
        m_player.reset();
        m_audioText.clear();
        Q_EMIT playerChanged();
        if (neverStarted && isCurrent(generation)) {
            // Audio that makes no sound is like audio the platform cannot play: the system voice reads it.
            speakWithSystemVoice(text, generation);
            return;
        }
        setSpeakingId(std::nullopt);
        return;
    }
    // The synthesizer missed either its start timeout or its finish deadline.
    if (m_utterance != 0) {
        m_utterance = 0;
        if (m_synth)
            m_synth->stopImmediately();
        if (m_utteranceStarted)
            setSpeakingId(std::nullopt);
        else
            endUnheard(); // never began within the start's time
    }
}

QCoro::Task<bool> SpeechPlayer::refreshCapabilities(QPointer<AppSession> session) {
    // Once known, the answer is cached and returned without asking again; a failed query caches
    // nothing.
    if (m_serverEnabled)
        co_return *m_serverEnabled;
    if (!session)
        co_return false;
    QPointer<SpeechPlayer> self(this);
    const Settled<bool> enabled = co_await settle(RobotsAPIClient().fetchSpeechEnabled(*session));
    if (!enabled) {
        // The system voice reads this text; the service is asked again with the next one.
        qCInfo(lcRobots) << "speech capabilities unavailable:" << failureSummary(enabled.failure());
        co_return false;
    }
    // An answer that arrives after this player is gone is returned but not stored.
    if (!self)
        co_return false;
    setServerEnabled(*enabled);
    co_return *enabled;
}

QCoro::Task<std::optional<QByteArray>> SpeechPlayer::fetchServerAudio(QString text,
                                                                      QPointer<AppSession> session) {
    if (!session)
        co_return std::nullopt;
    std::optional<QString> voice;
    if (const auto robotVoice = m_store->voiceForScene(m_scene))
        voice = robotVoice->id;

    QPointer<SpeechPlayer> self(this);
    Settled<QByteArray> audio = co_await settle(RobotsAPIClient().fetchSpeech(
        Graphemes::leading(text, kMaxServerCharacters), m_store->languageInEffect(), voice, *session));
    if (audio)
        co_return std::move(audio).take();
    // The system voice reads the text instead.
    qCInfo(lcRobots) << "server speech unavailable:" << failureSummary(audio.failure());
    const std::optional<ApiError> failure = apiFailure(audio.failure());
    // Only an HTTP 503 disables server speech. The cached false is then returned by
    // refreshCapabilities without asking the service again.
    if (failure && failure->kind() == ApiError::Kind::Http && failure->status() == 503 && self)
        setServerEnabled(false); // no server speech for the rest of the run
    co_return std::nullopt;
}
