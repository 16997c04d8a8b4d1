/*
 * Drives SpeechPlayer against fakes: a scripted HTTP transport, a synthesizer that records each
 * utterance, an audio factory that records each player it makes, and a list of tracked events. A
 * toggle cleans the text, asks the capabilities endpoint whether server speech is on, and then
 * either posts the text to the TTS endpoint and plays the returned audio, or reads it with the
 * system voice. The tests cover text cleaning, how capability and audio replies decide that path,
 * the choice of voice and locale, and toggling by UUID. They also cover that late finishes of
 * replaced readings are ignored, and the start and finish timeouts that end a silent or endless
 * reading. Each test builds its own Rig and mostly waits with QTRY, and settle() is used where the
 * test must prove nothing else happens.
 */
#include "AppSession.h"
#include "FakeSpeech.h"
#include "Graphemes.h"
#include "RobotStore.h"
#include "RobotTestData.h"
#include "SpeechPlayer.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

namespace {

// The paths the transport is scripted on and counted against.
const QString capsPath = QStringLiteral("/ai/v1/media/capabilities");
const QString ttsPath = QStringLiteral("/ai/v1/media/tts");
// The length is given explicitly because the literal holds zero bytes, where a plain char-pointer
// constructor would stop. The tests only compare it with what the fake player loaded.
const QByteArray wave = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);

// Wraps the given elements into an items array: caps("") gives an empty array.
QByteArray caps(const QString &items) {
    return QStringLiteral(R"({"items":[%1]})").arg(items).toUtf8();
}
const QByteArray ttsOn = caps(R"({"capability":"tts","enabled":true})");
const QByteArray ttsOff = caps(R"({"capability":"tts","enabled":false})");

using Event = QPair<QString, QHash<QString, QString>>;

// A speech player wired to fakes: scripted transport, a silent synthesizer, silent audio, recorded events.
struct Rig {
    // Members are destroyed in reverse order, so the player goes first, while the store, the fakes
    // and the event list it points into still exist.
    TestPlatform platform;
    AppSession session;
    RobotStore store;
    std::shared_ptr<FakeSpeechSynthesizer> synth = std::make_shared<FakeSpeechSynthesizer>();
    FakeAudioFactory audio;
    QList<Event> events;
    std::unique_ptr<SpeechPlayer> player;

    // The three timings are passed straight into the player's dependencies. Tests pass small
    // values, as in Rig(50), so the timeouts fire within a QTRY wait.
    explicit Rig(int startTimeoutMs = 8000, int finishSlackMs = 5000, int msPerCharacter = 400) {
        // The capabilities request must carry this token as "Bearer at1".
        session.setAccessToken(QStringLiteral("at1"));
        SpeechPlayer::Dependencies dependencies;
        dependencies.store = &store;
        dependencies.synthesizer = synth;
        dependencies.makeAudioPlayer = audio.function();
        // Each tracked event is appended as a name and its properties, which played() counts.
        dependencies.track = [this](const QString &name, const QHash<QString, QString> &props) {
            events.append({name, props});
        };
        dependencies.startTimeoutMs = startTimeoutMs;
        dependencies.finishSlackMs = finishSlackMs;
        dependencies.msPerCharacter = msPerCharacter;
        player = std::make_unique<SpeechPlayer>(std::move(dependencies));
    }

    // Scripts the reply for that method and path. failuresAreToldUnderTheRobotsCategory scripts
    // the same path twice and expects the later reply to answer the later request.
    void capabilities(const FakeTransport::Reply &reply) { platform.transport->on("GET", capsPath, reply); }
    void tts(const FakeTransport::Reply &reply) { platform.transport->on("POST", ttsPath, reply); }
    void serverSpeech() {
        capabilities(FakeTransport::Reply::json(200, ttsOn));
        tts(FakeTransport::Reply::json(200, wave));
    }
    void toggle(const QString &text, const QUuid &id, const QString &scene = QStringLiteral("companion")) {
        player->toggleSpeech(text, id, &session, scene);
    }
    int requestsTo(const QString &path) const { return platform.transport->count(path); }
    // Parses the JSON body of the index-th TTS request, which must exist.
    QJsonObject ttsBody(int index = 0) const {
        return QJsonDocument::fromJson(platform.transport->requestsTo(ttsPath).at(index).body).object();
    }
    // Counts "tts_play" events whose voice property is kind, which the tests pass as "server" or
    // "system".
    int played(const QString &kind) const {
        int count = 0;
        for (const Event &event : events) {
            if (event.first == QStringLiteral("tts_play") && event.second.value("voice") == kind)
                ++count;
        }
        return count;
    }
    // Lets every pending turn of the event loop run: scripted answers, and the fakes' starts on the turn
    // after (which may ask for more).
    void settle() {
        // Stops after two turns in a row with no transport reply waiting, because a fake's start
        // on the next turn can send a new request. It gives up after 5000 ms, and the result is
        // ignored.
        int quietTurns = 0;
        (void)QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                quietTurns = platform.transport->waiting() == 0 ? quietTurns + 1 : 0;
                return quietTurns >= 2;
            },
            5000);
    }
};

} // namespace

// Lets the Reply type sit in data-table columns and be read with QFETCH.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestSpeechPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- text cleaning

    void speakableText_data() {
        // Pairs raw text with the expected cleaned text. Only paired markers such as ** and __ are
        // removed, while every # is removed.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("bold and code") << "**注意** `x`"
                                       << "注意 x";
        QTest::newRow("underline pair") << "__重点__"
                                        << "重点";
        QTest::newRow("single asterisk and underscore stay") << "a*b_c"
                                                             << "a*b_c";
        QTest::newRow("inline formula") << "解 \\(x^2 = 4\\) 得"
                                        << "解 x^2 = 4 得";
        QTest::newRow("display formula") << "\\[a+b\\]"
                                         << "a+b";
        QTest::newRow("dollars") << "$x$ 和 $$y$$"
                                 << "x 和 y";
        QTest::newRow("heading") << "## 第一步\n先移项"
                                 << "第一步\n先移项";
        QTest::newRow("number sign anywhere") << "C# 和 #1"
                                              << "C 和 1";
        // "***" gives "*", which shows that ** is removed before single markers are considered.
        QTest::newRow("order: ** before *") << "***"
                                            << "*";
        // Whitespace is trimmed at both ends only, including the ideographic space U+3000.
        QTest::newRow("white space and line breaks trimmed") << " \n\t你好\u3000\n"
                                                             << "你好";
        // Text made only of markers becomes empty, which emptyTextStopsAndStartsNothing relies on.
        QTest::newRow("only markers") << "** ` $ \\( \\) #"
                                      << "";
    }
    void speakableText() {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(SpeechPlayer::speakableText(text), spoken);
    }

    void leadingCharactersCountsGraphemes() {
        // Several code points joined into one emoji count as a single grapheme.
        const QString family = QStringLiteral("👨‍👩‍👧");
        // Two graphemes of family + "ab" are the whole emoji plus "a".
        QCOMPARE(Graphemes::leading(family + "ab", 2), family + "a");
        QCOMPARE(Graphemes::leading("abc", 600), QStringLiteral("abc"));
        // Each 字 is one grapheme and one UTF-16 unit, so keeping 600 graphemes leaves a size of
        // 600.
        QCOMPARE(Graphemes::leading(QString(1000, u'字'), 600).size(), 600);
    }

    // --- server speech

    void serverSpeechPlaysTheAudio() {
        Rig rig;
        rig.serverSpeech();
        QSignalSpy speaking(rig.player.get(), &SpeechPlayer::speakingIdChanged);
        const QUuid id = QUuid::createUuid();
        rig.toggle("**你好**", id);
        // The id is set synchronously inside the toggle, before any reply arrives.
        QCOMPARE(rig.player->speakingId(), std::optional(id)); // set before any request
        QTRY_COMPARE(rig.played("server"), 1);
        QCOMPARE(rig.audio.made.size(), 1);
        QCOMPARE(rig.audio.made[0]->loaded, wave);
        QCOMPARE(rig.audio.made[0]->playCount, 1);
        QCOMPARE(rig.player->serverEnabled(), std::optional(true));
        QVERIFY(rig.synth->spoken.isEmpty());

        const HttpRequest capsRequest = rig.platform.transport->requestsTo(capsPath).first();
        QCOMPARE(capsRequest.method, QByteArray("GET"));
        QCOMPARE(*capsRequest.header("Authorization"), QByteArray("Bearer at1"));
        // The GET carries no body, so it has no Content-Type.
        QVERIFY(!capsRequest.hasHeader("Content-Type"));
        const HttpRequest ttsRequest = rig.platform.transport->requestsTo(ttsPath).first();
        QCOMPARE(*ttsRequest.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(ttsRequest.timeoutMs, 60000);
        // The markdown is stripped before sending. The voice and the language come from the
        // default store, since this test sets neither.
        QCOMPARE(rig.ttsBody(),
                 (QJsonObject{{"text", "你好"}, {"robot_voice", "warm_girl"}, {"language", "zh-CN"}}));

        // A finished playback clears the id. The spy then holds two changes: the set and the
        // clear.
        rig.audio.made[0]->finish(true);
        QVERIFY(!rig.player->speakingId().has_value());
        QVERIFY(rig.player->player() != nullptr); // kept until the next stop
        QCOMPARE(speaking.count(), 2);
    }

    // The capability answer is remembered for the player's life, so only the TTS endpoint is asked
    // again.
    void capabilitiesAreAskedOncePerRun() {
        Rig rig;
        rig.serverSpeech();
        rig.toggle("一", QUuid::createUuid());
        QTRY_COMPARE(rig.played("server"), 1);
        rig.toggle("二", QUuid::createUuid());
        QTRY_COMPARE(rig.played("server"), 2);
        QCOMPARE(rig.requestsTo(capsPath), 1);
        QCOMPARE(rig.requestsTo(ttsPath), 2);
        // Starting a text with a new id stops the audio of the previous one.
        QCOMPARE(rig.audio.made[0]->stopCount, 1); // the second text stopped the first
    }

    void capabilitiesDecide_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<QVariant>("serverEnabled"); // null: still unknown
        QTest::addColumn<int>("capsRequestsAfterTwoTexts");
        // A 200 reply that can be read settles the answer as false or true, and it is asked once.
        // Errors, unexpected statuses and malformed elements leave it unknown (a null QVariant),
        // so the next text asks again, giving two requests.
        QTest::newRow("empty items") << FakeTransport::Reply::json(200, caps("")) << QVariant(false) << 1;
        // The first "tts" element decides, even when a later one says true.
        QTest::newRow("first tts element decides")
            << FakeTransport::Reply::json(
                   200, caps(R"({"capability":"tts","enabled":false},{"capability":"tts","enabled":true})"))
            << QVariant(false) << 1;
        QTest::newRow("other capabilities only")
            << FakeTransport::Reply::json(200, caps(R"({"capability":"asr","enabled":true})"))
            << QVariant(false) << 1;
        // The capability name is matched case-sensitively.
        QTest::newRow("TTS is not tts")
            << FakeTransport::Reply::json(200, caps(R"({"capability":"TTS","enabled":true})"))
            << QVariant(false) << 1;
        QTest::newRow("status 500") << FakeTransport::Reply::json(500, ttsOn) << QVariant() << 2;
        QTest::newRow("status 204") << FakeTransport::Reply::json(204, ttsOn) << QVariant() << 2;
        QTest::newRow("element without enabled")
            << FakeTransport::Reply::json(200, caps(R"({"capability":"tts"})")) << QVariant() << 2;
        // Only a JSON boolean counts as an enabled value.
        QTest::newRow("enabled as text")
            << FakeTransport::Reply::json(200, caps(R"({"capability":"tts","enabled":"yes"})")) << QVariant()
            << 2;
        QTest::newRow("no connection")
            << FakeTransport::Reply::error(TransportError::Kind::NoConnection) << QVariant() << 2;
        QTest::newRow("not HTTP") << FakeTransport::Reply::json(-1, ttsOn) << QVariant() << 2;
    }
    void capabilitiesDecide() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(QVariant, serverEnabled);
        QFETCH(int, capsRequestsAfterTwoTexts);
        Rig rig;
        rig.capabilities(reply);
        rig.toggle("第一句", QUuid::createUuid());
        // In every row the system voice reads the text, and the TTS endpoint is never called.
        QTRY_COMPARE(rig.synth->spoken.size(), 1); // the system voice reads it now
        QCOMPARE(rig.player->serverEnabledValue(), serverEnabled);
        rig.toggle("第二句", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 2);
        QCOMPARE(rig.requestsTo(capsPath), capsRequestsAfterTwoTexts);
        QCOMPARE(rig.requestsTo(ttsPath), 0);
    }

    void audioFailures_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QVariant>("serverEnabledAfter");
        QTest::addColumn<int>("ttsRequestsAfterTwoTexts");
        // Only a 503 turns server speech off for later texts, which leaves a single TTS request
        // after two texts. Other failures keep it on, so the second text posts again.
        QTest::newRow("503 turns server speech off")
            << FakeTransport::Reply::json(503, "{}") << true << QVariant(false) << 1;
        QTest::newRow("500 keeps it on")
            << FakeTransport::Reply::json(500, "{}") << true << QVariant(true) << 2;
        QTest::newRow("404 keeps it on")
            << FakeTransport::Reply::json(404, "{}") << true << QVariant(true) << 2;
        QTest::newRow("no connection keeps it on")
            << FakeTransport::Reply::error(TransportError::Kind::TimedOut) << true << QVariant(true) << 2;
        QTest::newRow("not HTTP keeps it on")
            << FakeTransport::Reply::json(-1, wave) << true << QVariant(true) << 2;
        // A 200 reply whose bytes the fake player refuses to load also falls back to the system
        // voice.
        QTest::newRow("undecodable audio")
            << FakeTransport::Reply::json(200, "not audio") << false << QVariant(true) << 2;
    }
    void audioFailures() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(bool, loads);
        QFETCH(QVariant, serverEnabledAfter);
        QFETCH(int, ttsRequestsAfterTwoTexts);
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOn));
        rig.tts(reply);
        rig.audio.script.loads = loads;
        rig.toggle("第一句", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        // The system voice gets the original text in full.
        QCOMPARE(rig.synth->spoken[0].text, QStringLiteral("第一句"));
        QCOMPARE(rig.player->serverEnabledValue(), serverEnabledAfter);
        // The first text is heard before the second replaces it (a text stopped before it sounds is not).
        QTRY_COMPARE(rig.played("system"), 1);
        rig.toggle("第二句", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 2);
        QCOMPARE(rig.requestsTo(ttsPath), ttsRequestsAfterTwoTexts);
        QCOMPARE(rig.requestsTo(capsPath), 1);
        QTRY_COMPARE(rig.played("system"), 2);
        QCOMPARE(rig.played("server"), 0);
    }

    // What the player tells of a failed request is the robots library's to tell, not the platform's.
    void failuresAreToldUnderTheRobotsCategory() {
        // Static because the handler lambda below captures nothing, so it can convert to a plain
        // function pointer. It is cleared on each run.
        static QList<QByteArray> categories;
        categories.clear();
        // Enables info-level messages for the quorvel categories, so they reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.info=true"));
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &) {
                categories += context.category;
            });
        Rig rig;
        // The 500 on capabilities leaves the answer unknown. The second text then asks
        // capabilities again, gets a yes and meets a 500 on audio, which gives exactly two failure
        // messages.
        rig.capabilities(FakeTransport::Reply::json(500, ttsOn));
        rig.toggle("第一句", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        rig.serverSpeech();
        rig.tts(FakeTransport::Reply::json(500, "{}"));
        rig.toggle("第二句", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 2);
        // The handler and the filter rules are restored before comparing, so a failure message
        // goes through the usual output.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules({});
        QCOMPARE(categories, QList<QByteArray>(2, "quorvel.robots"));
    }

    void longTextIsCutForTheServerOnly() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOn));
        rig.tts(FakeTransport::Reply::json(500, "{}"));
        // 999 copies of 字 plus 尾 make 1000 graphemes.
        const QString text = QString(999, u'字') + u'尾';
        rig.toggle(text, QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        // The server gets the first 600 graphemes, all 字, while the system voice reads all 1000.
        QCOMPARE(rig.ttsBody()["text"].toString(), QString(600, u'字'));
        QCOMPARE(rig.synth->spoken[0].text, text);
    }

    // --- the system voice

    void systemVoiceFollowsTheRobotVoice_data() {
        // Each row names the robot voice its scene is expected to use. The expected rate is the
        // 0.95 base multiplied by that voice's factor, for example 0.95 × 0.95 for calm_teacher.
        QTest::addColumn<QString>("voice"); // empty: the robot's own
        QTest::addColumn<QString>("scene");
        QTest::addColumn<float>("pitch");
        QTest::addColumn<float>("rate");
        QTest::newRow("warm_girl") << ""
                                   << "home" << float(1.1) << 0.95f * 1.0f;
        QTest::newRow("calm_teacher") << ""
                                      << "learning" << float(0.9) << 0.95f * float(0.95);
        QTest::newRow("bright_boy") << ""
                                    << "practice" << float(1.25) << 0.95f * float(1.05);
        // A voice chosen in the store overrides the scene's robot: pitch 1.4 even in "learning".
        QTest::newRow("chosen robot voice") << "robot"
                                            << "learning" << float(1.4) << 0.95f * 1.0f;
    }
    void systemVoiceFollowsTheRobotVoice() {
        QFETCH(QString, voice);
        QFETCH(QString, scene);
        QFETCH(float, pitch);
        QFETCH(float, rate);
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        rig.store.setVoiceText(voice);
        rig.toggle("你好", QUuid::createUuid(), scene);
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QCOMPARE(rig.synth->spoken[0].pitchMultiplier, pitch);
        QCOMPARE(rig.synth->spoken[0].rateFactor, rate);
        // The fake synthesizer offers "fake-zh" for the default zh-CN language.
        QCOMPARE(rig.synth->voicesUsed[0], std::optional<QString>("fake-zh"));
        QCOMPARE(rig.player->scene(), scene);
    }

    void noVoiceForTheScene() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOn));
        rig.tts(FakeTransport::Reply::json(500, "{}"));
        // A catalog without voices leaves the request with no robot_voice field, and the system
        // voice with pitch 1.0 and the 0.95 base rate.
        RobotCatalog catalog = RobotTestData::catalog("bare", "zh-CN", "zh-CN");
        catalog.voices.clear();
        rig.store.setCatalog("zh-CN", catalog);
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QVERIFY(!rig.ttsBody().contains("robot_voice"));
        QCOMPARE(rig.synth->spoken[0].pitchMultiplier, 1.0f);
        QCOMPARE(rig.synth->spoken[0].rateFactor, 0.95f);
    }

    void speechLocaleFollowsTheLanguageInEffect() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOn));
        rig.tts(FakeTransport::Reply::json(500, "{}"));
        // Gives the fake a voice for zh-HK, which the yue-HK language maps to first.
        rig.synth->voices.insert("zh-HK", "fake-yue");
        rig.store.setActiveLanguage(QStringLiteral("yue-HK"));
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QCOMPARE(rig.ttsBody()["language"].toString(), QStringLiteral("yue-HK"));
        // The system voice tries the language's locale first and then falls back to zh-CN.
        QCOMPARE(rig.synth->spoken[0].locales, (QStringList{"zh-HK", "zh-CN"}));
        QCOMPARE(rig.synth->voicesUsed[0], std::optional<QString>("fake-yue"));
    }

    void voiceFallsBackToMandarinThenToTheDefault() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        // With no Japanese voice in the fake, the zh-CN fallback voice is used.
        rig.store.setLanguage("ja-JP");
        rig.toggle("こんにちは", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QCOMPARE(rig.synth->spoken[0].locales, (QStringList{"ja-JP", "zh-CN"}));
        QCOMPARE(rig.synth->voicesUsed[0], std::optional<QString>("fake-zh"));
        // With no voices left at all, no voice is named, and the engine's default applies.
        rig.synth->voices.clear();
        rig.toggle("もう一度", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 2);
        QVERIFY(!rig.synth->voicesUsed[1].has_value());
    }

    void playIsRecordedOnlyOnceSoundStarts() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        // The fake now waits for startCurrent() instead of starting on its own.
        rig.synth->startsByItself = false;
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        // Lets everything pending run, so that the count of zero below is not just early.
        rig.settle();
        QCOMPARE(rig.played("system"), 0);
        // The play event is recorded synchronously when the utterance reports that it started.
        rig.synth->startCurrent();
        QCOMPARE(rig.played("system"), 1);
        rig.synth->startCurrent(); // a second report is not a second play
        QCOMPARE(rig.played("system"), 1);
        rig.synth->finishCurrent();
        QVERIFY(!rig.player->speakingId().has_value());
    }

    // A text of which nothing could be heard is told as such (the view that asked says so), whatever way it
    // went: no engine, an engine that never began, or the server's audio failing first; one that sounded is
    // not.
    void unheardIsTold_data() {
        QTest::addColumn<bool>("engine");      // the synthesizer has an engine
        QTest::addColumn<bool>("begins");      // its utterances begin
        QTest::addColumn<bool>("serverFails"); // server speech is on and its audio request fails
        QTest::newRow("no engine") << false << true << false;
        QTest::newRow("the voice never begins") << true << false << false;
        QTest::newRow("the audio request fails, no engine") << false << true << true;
        QTest::newRow("heard") << true << true << false;
    }
    void unheardIsTold() {
        QFETCH(bool, engine);
        QFETCH(bool, begins);
        QFETCH(bool, serverFails);
        // A start timeout of 200 ms lets the "never begins" row give up quickly.
        Rig rig(200);
        rig.capabilities(FakeTransport::Reply::json(200, serverFails ? ttsOn : ttsOff));
        // The audio request always fails, but it is made only when capabilities say yes.
        rig.tts(FakeTransport::Reply::error(TransportError::Kind::NoConnection));
        rig.synth->hasEngine = engine;
        rig.synth->startsByItself = begins;
        QSignalSpy speaking(rig.player.get(), &SpeechPlayer::speakingIdChanged);
        const QUuid id = QUuid::createUuid();
        rig.toggle("你好", id);
        if (engine && begins) {
            // Waits until the fake has an utterance in progress.
            QTRY_VERIFY(rig.synth->current() != 0);
            QTRY_COMPARE(rig.played("system"), 1);
            rig.synth->finishCurrent();
        }
        QTRY_VERIFY(!rig.player->speakingId().has_value());
        QCOMPARE(speaking.count(), 2);
        const bool heard = engine && begins;
        // unheardId holds the id only when nothing of the text sounded.
        QCOMPARE(rig.player->unheardId(), heard ? std::nullopt : std::optional(id));
        QCOMPARE(rig.played("system"), heard ? 1 : 0);
        // A new toggle clears unheardId.
        rig.toggle("再说一次", QUuid::createUuid()); // the next text is news of its own
        QVERIFY(!rig.player->unheardId());
    }

    void withoutASessionTheSystemVoiceSpeaks() {
        Rig rig;
        // Without a session the player makes no request at all and goes straight to the system
        // voice.
        rig.player->toggleSpeech("你好", QUuid::createUuid(), nullptr, "companion");
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QVERIFY(rig.platform.transport->requests.isEmpty());
    }

    // --- starting and stopping

    void sameIdTwiceStops() {
        Rig rig;
        rig.serverSpeech();
        const QUuid id = QUuid::createUuid();
        rig.toggle("你好", id);
        QTRY_COMPARE(rig.played("server"), 1);
        // Toggling the same id stops the reading and releases the audio player. The scene passed
        // in is still stored.
        rig.toggle("你好", id, "learning");
        QVERIFY(!rig.player->speakingId().has_value());
        QCOMPARE(rig.audio.made[0]->stopCount, 1);
        QVERIFY(rig.player->player() == nullptr);
        QCOMPARE(rig.player->scene(), QStringLiteral("learning")); // the scene is taken also when stopping
    }

    void sameIdTwiceStopsTheSynthesizer() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        const QUuid id = QUuid::createUuid();
        rig.toggle("你好", id);
        QTRY_COMPARE(rig.played("system"), 1);
        // Counted from the value before this toggle, so only the stop it causes is checked.
        const int stopsBefore = rig.synth->stopCount;
        rig.toggle("你好", id);
        QCOMPARE(rig.synth->stopCount, stopsBefore + 1);
        QVERIFY(!rig.synth->isSpeaking());
        QVERIFY(!rig.player->speakingId().has_value());
    }

    void anotherIdReplacesTheText() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        rig.toggle("第一句", first);
        QTRY_COMPARE(rig.played("system"), 1);
        rig.toggle("第二句", second);
        // The new id takes over at once, before the new utterance has been made.
        QCOMPARE(rig.player->speakingId(), std::optional(second));
        QTRY_COMPARE(rig.synth->spoken.size(), 2);
        QCOMPARE(rig.synth->spoken[1].text, QStringLiteral("第二句"));
        QCOMPARE(rig.player->speakingId(), std::optional(second));
    }

    void emptyTextStopsAndStartsNothing() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        rig.toggle("第一句", QUuid::createUuid());
        QTRY_COMPARE(rig.played("system"), 1);
        const int requests = rig.platform.transport->requests.size();
        // This text cleans to empty: the running reading is stopped and nothing new is asked for
        // or spoken.
        rig.toggle("** $ #", QUuid::createUuid());
        QVERIFY(!rig.player->speakingId().has_value());
        QVERIFY(!rig.synth->isSpeaking());
        rig.settle();
        QCOMPARE(rig.platform.transport->requests.size(), requests);
        QCOMPARE(rig.synth->spoken.size(), 1);
    }

    void tapWhileTheRequestIsOutstanding_data() {
        QTest::addColumn<bool>("delayCapabilities");
        QTest::newRow("during capabilities") << true;
        QTest::newRow("during audio") << false;
    }
    void tapWhileTheRequestIsOutstanding() {
        QFETCH(bool, delayCapabilities);
        Rig rig;
        // Delays the capabilities reply or the audio reply by 40 ms, so the second toggle lands
        // while that request is still out.
        rig.capabilities(FakeTransport::Reply::json(200, ttsOn).after(delayCapabilities ? 40 : 0));
        rig.tts(FakeTransport::Reply::json(200, wave).after(delayCapabilities ? 0 : 40));
        const QUuid id = QUuid::createUuid();
        rig.toggle("你好", id);
        QCoreApplication::processEvents(); // a turn later, the request still out
        rig.toggle("你好", id);
        QVERIFY(!rig.player->speakingId().has_value());
        rig.settle();
        // The late reply is ignored: no audio is made, nothing is spoken and no event is tracked.
        QVERIFY(rig.audio.made.isEmpty());
        QVERIFY(rig.synth->spoken.isEmpty());
        QVERIFY(rig.events.isEmpty());
    }

    // A quick off-and-on of the same text while its first start is still waiting must read it once.
    void quickOffAndOnReadsOnce_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("server speech") << true;
        QTest::newRow("system voice") << false;
    }
    void quickOffAndOnReadsOnce() {
        QFETCH(bool, server);
        Rig rig;
        // The capabilities reply is delayed, so all three toggles (on, off, on) happen before the
        // first start could begin.
        rig.capabilities(FakeTransport::Reply::json(200, server ? ttsOn : ttsOff).after(40));
        rig.tts(FakeTransport::Reply::json(200, wave));
        const QUuid id = QUuid::createUuid();
        rig.toggle("你好", id);
        rig.toggle("你好", id);
        rig.toggle("你好", id);
        QCOMPARE(rig.player->speakingId(), std::optional(id));
        rig.settle();
        QCOMPARE(rig.played(server ? "server" : "system"), 1);
        if (server) {
            // Summed over every player made, so a second player that also played would be caught.
            int playing = 0;
            for (const auto &made : rig.audio.made)
                playing += made->playCount;
            QCOMPARE(playing, 1);
            QVERIFY(rig.synth->spoken.isEmpty());
        } else {
            QCOMPARE(rig.synth->spoken.size(), 1);
        }
    }

    void lateFinishOfAnEarlierTextKeepsTheNewer() {
        Rig rig;
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        rig.toggle("第一句", QUuid::createUuid());
        QTRY_COMPARE(rig.played("system"), 1);
        const SpeechSynthesizer::Id earlier = rig.synth->current();
        const QUuid second = QUuid::createUuid();
        rig.toggle("第二句", second);
        QTRY_COMPARE(rig.played("system"), 2);
        // Reports the finish of the replaced utterance's id. The player ignores it because that id
        // is no longer current.
        rig.synth->reportFinished(earlier); // a late "ready" of the stopped utterance
        QCOMPARE(rig.player->speakingId(), std::optional(second));
        rig.synth->finishCurrent();
        QVERIFY(!rig.player->speakingId().has_value());
    }

    void lateFinishOfEarlierAudioKeepsTheNewer() {
        Rig rig;
        rig.serverSpeech();
        rig.toggle("第一句", QUuid::createUuid());
        QTRY_COMPARE(rig.played("server"), 1);
        const QUuid second = QUuid::createUuid();
        rig.toggle("第二句", second);
        QTRY_COMPARE(rig.played("server"), 2);
        rig.audio.made[0]->finish(true);
        QCOMPARE(rig.player->speakingId(), std::optional(second));
        // A playback that broke off also ends the reading.
        rig.audio.made[1]->finish(false); // broke off: still the end of the reading
        QVERIFY(!rig.player->speakingId().has_value());
    }

    void stopEndsEverything() {
        Rig rig;
        rig.serverSpeech();
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.played("server"), 1);
        // stop() releases the kept player and emits playerChanged exactly once. Stopping again
        // while idle emits nothing.
        QSignalSpy playerChanged(rig.player.get(), &SpeechPlayer::playerChanged);
        rig.player->stop();
        QVERIFY(!rig.player->speakingId().has_value());
        QVERIFY(rig.player->player() == nullptr);
        QCOMPARE(playerChanged.count(), 1);
        rig.player->stop(); // idle: nothing changes
        QCOMPARE(playerChanged.count(), 1);
    }

    // --- the watchdog

    void silentSynthesizerIsGivenUp() {
        // The start timeout is 50 ms and the synthesizer never begins, so the reading is
        // abandoned, the synthesizer is stopped and no play is tracked.
        Rig rig(50);
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        rig.synth->startsByItself = false;
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QTRY_VERIFY(!rig.player->speakingId().has_value());
        QVERIFY(!rig.synth->isSpeaking());
        QCOMPARE(rig.played("system"), 0);
    }

    void endlessSynthesizerIsEnded() {
        // A small finish slack and per-character allowance make the end deadline pass soon after
        // the start.
        Rig rig(8000, 20, 10);
        rig.capabilities(FakeTransport::Reply::json(200, ttsOff));
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.played("system"), 1);
        QTRY_VERIFY(!rig.player->speakingId().has_value()); // never reported finished
        QVERIFY(!rig.synth->isSpeaking());
    }

    void silentAudioFallsBackToTheSystemVoice() {
        Rig rig(50);
        rig.serverSpeech();
        // The fake audio never starts, so after 50 ms it is stopped and the same id is read by the
        // system voice instead.
        rig.audio.script.startsOnPlay = false;
        const QUuid id = QUuid::createUuid();
        rig.toggle("你好", id);
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        QCOMPARE(rig.audio.made[0]->stopCount, 1);
        QCOMPARE(rig.player->speakingId(), std::optional(id));
        QCOMPARE(rig.played("server"), 0);
        QTRY_COMPARE(rig.played("system"), 1);
    }

    void endlessAudioIsEnded() {
        Rig rig(8000, 20);
        rig.serverSpeech();
        // The audio lasts 30 ms and the fake never reports it finished, so the finish watchdog,
        // with only 20 ms of slack, stops it and the system voice is not used.
        rig.audio.script.durationMs = 30;
        rig.toggle("你好", QUuid::createUuid());
        QTRY_COMPARE(rig.played("server"), 1);
        QTRY_VERIFY(!rig.player->speakingId().has_value());
        QCOMPARE(rig.audio.made[0]->stopCount, 1);
        QVERIFY(rig.synth->spoken.isEmpty());
    }

    void sharedInstanceIsOne() {
        TestPlatform platform;
        QCOMPARE(&SpeechPlayer::shared(), &SpeechPlayer::shared());
        // The two-pointer create() returns the same shared instance.
        QCOMPARE(SpeechPlayer::create(nullptr, nullptr), &SpeechPlayer::shared());
    }
};

// Runs without a GUI application object, since the synthesizer and audio are fakes.
QTEST_GUILESS_MAIN(TestSpeechPlayer)
#include "tst_speechplayer.moc"
