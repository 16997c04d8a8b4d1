/*
 * Qt Test suite that checks three robot view models (a scene banner, a settings sheet and a stage)
 * against a RobotStore and a SpeechPlayer built on fakes. Each test builds its own Rig, so store
 * state, fake transport routes and synthesizer history never carry over between tests. The banner
 * and the sheet drive the same player, and the tests check several things: each model keeps its
 * own speech id, a tap or a preview takes over whatever the player is reading, and texts follow
 * the store's active language. Network behaviour is checked through the fake transport's routes
 * and request counts, and asynchronous results are awaited with the QTRY_ macros.
 */
#include "AppSession.h"
#include "FakeSpeech.h"
#include "RobotSceneBannerModel.h"
#include "RobotSettingsSheetModel.h"
#include "RobotStageModel.h"
#include "RobotStore.h"
#include "RobotTestData.h"
#include "SpeechPlayer.h"
#include "TestPlatform.h"
#include "Theme.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Catalog endpoint, used both to register fake replies and to count how often the catalog is
// fetched.
const QString robotsPath = QStringLiteral("/ai/v1/robots");

// A store and a speech player of their own, over fakes; the service offers no server speech, so texts go to
// the fake synthesizer.
struct Rig {
    TestPlatform platform;
    AppSession session;
    RobotStore store;
    // Held by shared pointer so the player and the test share it; tests read spoken to see what
    // was synthesized and call finishCurrent to end an utterance.
    std::shared_ptr<FakeSpeechSynthesizer> synth = std::make_shared<FakeSpeechSynthesizer>();
    FakeAudioFactory audio;
    std::unique_ptr<SpeechPlayer> player;

    Rig() {
        platform.transport->on("GET", "/ai/v1/media/capabilities",
                               FakeTransport::Reply::json(200, R"({"items":[]})"));
        SpeechPlayer::Dependencies dependencies;
        dependencies.store = &store;
        dependencies.synthesizer = synth;
        dependencies.makeAudioPlayer = audio.function();
        // The player is built last because its dependencies point into store, synth and audio;
        // being declared last, it is also destroyed before them.
        player = std::make_unique<SpeechPlayer>(std::move(dependencies));
    }
    // Starts reading a fixed reply under the caller's id, so a test can check whether a model's
    // tap, preview or disappearance stops that reply or leaves it playing.
    void readReply(const QUuid &id) {
        player->toggleSpeech(QStringLiteral("一条回复"), id, &session, "companion");
    }
    // Number of requests sent to the catalog path, used to prove a catalog is fetched once and not
    // again.
    int catalogRequests() const { return platform.transport->count(robotsPath); }
};

} // namespace

class TestRobotViewModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- scene banner

    void bannerShowsTheSceneRobot_data() {
        // Rows cover three cases: a known scene with an empty bubble shows that robot's own
        // greeting; a caller's bubble replaces the text but not the name; an unknown scene falls
        // back to the default scene's robot.
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("bubble");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("bubbleText");
        QTest::newRow("learning") << "learning"
                                  << ""
                                  << "算算 · AI 机器人"
                                  << "我是算算，负责陪你学新课的 AI 伙伴。这一课哪里没看懂？";
        QTest::newRow("caller's bubble") << "practice"
                                         << "先想一想"
                                         << "考考 · AI 机器人"
                                         << "先想一想";
        QTest::newRow("unknown scene: the default scene's robot")
            << "nowhere"
            << ""
            << "小岚 · AI 机器人"
            << "你好，我是 AI 学习伙伴（不是真人）。有不会的题、想学的章节，都可以告诉我。";
    }
    void bannerShowsTheSceneRobot() {
        QFETCH(QString, scene);
        QFETCH(QString, bubble);
        QFETCH(QString, nameLine);
        QFETCH(QString, bubbleText);
        Rig rig;
        RobotSceneBannerModel banner(rig.store, *rig.player);
        banner.setScene(scene);
        banner.setBubble(bubble);
        QCOMPARE(banner.nameLine(), nameLine);
        QCOMPARE(banner.bubbleText(), bubbleText);
        // The hint does not depend on the scene or the bubble; it only follows the language in
        // effect.
        QCOMPARE(banner.greetHint(), QStringLiteral("朗读问候语"));
    }

    void bannerSizes() {
        Rig rig;
        RobotSceneBannerModel banner(rig.store, *rig.player);
        // Regular sizes first; compact mode shrinks the avatar and the text together.
        QCOMPARE(banner.avatarSize(), 78.0);
        QCOMPARE(banner.textSize(), 15.0);
        banner.setCompact(true);
        QCOMPARE(banner.avatarSize(), 54.0);
        QCOMPARE(banner.textSize(), 13.0);
    }

    void bannerTapReadsTheGreetingAndStops() {
        Rig rig;
        RobotSceneBannerModel banner(rig.store, *rig.player);
        banner.setScene("practice");
        banner.setMood(RobotMood::Waving);
        banner.setBubble("调用方的文字");
        banner.setSession(&rig.session);
        QSignalSpy mood(&banner, &RobotSceneBannerModel::avatarMoodChanged);
        // The first tap starts reading and switches the avatar to Speaking whatever mood was set.
        banner.tap();
        QVERIFY(banner.speaking());
        QCOMPARE(banner.avatarMood(), RobotMood::Speaking);
        // Synthesis runs asynchronously, so the test waits for it instead of checking at once.
        QTRY_COMPARE(rig.synth->spoken.size(), 1);
        // The greeting is read even while the bubble shows the caller's text.
        QCOMPARE(rig.synth->spoken[0].text,
                 QStringLiteral("我是考考，陪你练题的 AI 伙伴。做错了也没关系，我先给你思路。"));
        // A second tap on the same banner stops the reading and brings back the mood given to
        // setMood, not Idle.
        banner.tap();
        QVERIFY(!banner.speaking());
        QCOMPARE(banner.avatarMood(), RobotMood::Waving);
        // One mood change per tap; the setMood call before the spy existed is not counted.
        QCOMPARE(mood.count(), 2);
    }

    void twoBannersKeepTheirOwnSpeech() {
        Rig rig;
        RobotSceneBannerModel first(rig.store, *rig.player);
        RobotSceneBannerModel second(rig.store, *rig.player);
        // Distinct ids let the shared player tell which banner's greeting is playing.
        QVERIFY(first.greetId() != second.greetId());
        const QUuid reply = QUuid::createUuid();
        rig.readReply(reply);
        first.tap(); // replaces the reply
        QVERIFY(first.speaking());
        QVERIFY(!second.speaking());
        // The player reads one thing at a time, so the second banner's tap takes over and the
        // first reports not speaking.
        second.tap();
        QVERIFY(!first.speaking());
        QVERIFY(second.speaking());
        // Ending the utterance in the fake clears speaking once the player reacts, which happens
        // asynchronously.
        rig.synth->finishCurrent();
        QTRY_VERIFY(!second.speaking());
    }

    void bannerFollowsTheLanguageInEffect() {
        Rig rig;
        RobotSceneBannerModel banner(rig.store, *rig.player);
        banner.setSession(&rig.session);
        QSignalSpy content(&banner, &RobotSceneBannerModel::contentChanged);
        // Changing the active language emits contentChanged; until a catalog for it arrives, names
        // come from the built-in robots with the English suffix.
        rig.store.setActiveLanguage(QStringLiteral("en-US"));
        QVERIFY(content.count() >= 1);
        QCOMPARE(banner.nameLine(), QStringLiteral("小岚 · AI robot")); // built-in robots until the fetch
        QCOMPARE(banner.greetHint(), QStringLiteral("Read the greeting aloud"));
        rig.platform.transport->on("GET", robotsPath,
                                   FakeTransport::Reply::json(200, RobotTestData::catalogBody("English")));
        // Showing the banner fetches the catalog for the active language; the reply then replaces
        // the built-in name and bubble.
        banner.appear();
        QTRY_COMPARE(banner.nameLine(), QStringLiteral("English bot · AI robot"));
        QCOMPARE(banner.bubbleText(), QStringLiteral("Hello from English"));
        banner.appear(); // kept: no second request
        QCOMPARE(rig.catalogRequests(), 1);
    }

    // --- settings sheet

    void sheetTextsAndNotes_data() {
        // Without model info the note is only the fallback sentence; with it, the availability of
        // local and cloud models is prefixed.
        QTest::addColumn<std::optional<RobotCatalog::Models>>("models");
        QTest::addColumn<QString>("note");
        QTest::newRow("no models") << std::optional<RobotCatalog::Models>() << "首选不可用时自动改用另一类。";
        QTest::newRow("local only") << std::optional(RobotCatalog::Models{true, false})
                                    << "本地模型：可用 · 云端模型：未配置。首选不可用时自动改用另一类。";
        QTest::newRow("cloud only") << std::optional(RobotCatalog::Models{false, true})
                                    << "本地模型：未配置 · 云端模型：可用。首选不可用时自动改用另一类。";
    }
    void sheetTextsAndNotes() {
        QFETCH(std::optional<RobotCatalog::Models>, models);
        QFETCH(QString, note);
        Rig rig;
        RobotCatalog catalog = RobotStore::builtInCatalog();
        catalog.models = models;
        // Stored under zh-CN, the language in effect when nothing else is set, so the sheet reads
        // its models from this catalog.
        rig.store.setCatalog("zh-CN", catalog);
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        QCOMPARE(sheet.modelNote(), note);
        QCOMPARE(sheet.title(), QStringLiteral("机器人设置"));
        QCOMPARE(sheet.languageFooter(), QStringLiteral("你用其他语言提问时，伙伴会自动改用该语言回答，界面也"
                                                        "会跟着切换。当前对话：中文（普通话）。"));
        QCOMPARE(sheet.modelOptions(), (QStringList{"自动", "本地优先", "云端优先"}));
        QCOMPARE(sheet.voiceOptions(),
                 (QStringList{"跟随机器人默认", "温柔姐姐", "活力男孩", "沉稳老师", "机器人音"}));
    }

    void sheetPreviewRow() {
        Rig rig;
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        sheet.setScene("learning");
        QCOMPARE(sheet.titleLine(), QStringLiteral("算算 · 学习路径"));
        // The learning scene picks suansuan; an unknown scene falls back to 小岚 with her own scene
        // label.
        QCOMPARE(sheet.robot().id, QStringLiteral("suansuan"));
        sheet.setScene("unknown");
        QCOMPARE(sheet.titleLine(), QStringLiteral("小岚 · 伙伴对话"));
    }

    void sheetVoicePicker() {
        Rig rig;
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        QCOMPARE(sheet.voiceIndex(), 0); // follow the robot
        // Row 4 stores "robot"; row 0 clears the choice and removes the key from the defaults
        // instead of writing an empty value.
        sheet.chooseVoice(4);
        QCOMPARE(rig.store.voice(), std::optional<QString>("robot"));
        QCOMPARE(sheet.voiceIndex(), 4);
        sheet.chooseVoice(0);
        QVERIFY(!rig.store.voice().has_value());
        QVERIFY(!rig.platform.defaults->contains(RobotStore::kVoiceKey));
        // An index past the last row is ignored and leaves the choice as it was.
        sheet.chooseVoice(9); // no such row
        QVERIFY(!rig.store.voice().has_value());
        rig.store.setVoice(QStringLiteral("tenor")); // not listed: no row, the choice stays
        // A stored voice that matches no row gives index -1 but is kept in the store.
        QCOMPARE(sheet.voiceIndex(), -1);
        QCOMPARE(rig.store.voice(), std::optional<QString>("tenor"));
    }

    void sheetLanguagePickerAndFooter() {
        Rig rig;
        // Any catalog fetch in this test fails, so no fetched catalog changes the texts checked
        // below.
        rig.platform.transport->on("GET", robotsPath, FakeTransport::Reply::json(503, "{}"));
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        QCOMPARE(sheet.languageIndex(), 0);
        rig.store.setLanguage("fr-FR");
        // A language outside the picker has no row, and the footer shows its code as is.
        QCOMPARE(sheet.languageIndex(), -1);
        QVERIFY(sheet.languageFooter().endsWith(QStringLiteral("当前对话：fr-FR。")));
        rig.store.setLanguage("zh-CN");
        // The chat switched to English: texts and footer follow it, the picker still shows the learner's
        // choice.
        rig.store.setActiveLanguage(QStringLiteral("en-US"));
        QCOMPARE(sheet.title(), QStringLiteral("Robot settings"));
        QVERIFY(sheet.languageFooter().endsWith(QStringLiteral("This chat: English.")));
        QCOMPARE(sheet.languageIndex(), 0);
        // Row 2 stores yue-HK and drops the active-language override, so the texts return to
        // Chinese, as "完成" shows.
        sheet.chooseLanguage(2);
        QCOMPARE(rig.store.language(), QStringLiteral("yue-HK"));
        QVERIFY(!rig.store.activeLanguage().has_value());
        QCOMPARE(sheet.doneText(), QStringLiteral("完成"));
    }

    void sheetModelAndAutoSpeak() {
        Rig rig;
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        QCOMPARE(sheet.modelIndex(), 0);
        // Row 2 maps to "cloud", which is written through to the platform defaults.
        sheet.chooseModel(2);
        QCOMPARE(rig.store.modelPref(), QStringLiteral("cloud"));
        QCOMPARE(rig.platform.defaults->object(RobotStore::kModelPrefKey), QVariant("cloud"));
        // An unknown preference matches no row and gives index -1.
        rig.store.setModelPref("turbo");
        QCOMPARE(sheet.modelIndex(), -1);
        // Auto-speak is persisted the same way as the model preference.
        sheet.setAutoSpeak(false);
        QCOMPARE(rig.store.autoSpeak(), false);
        QCOMPARE(rig.platform.defaults->object(RobotStore::kAutoSpeakKey), QVariant(false));
    }

    void previewTogglesAndReplacesAReply() {
        Rig rig;
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        sheet.setScene("home");
        sheet.setSession(&rig.session);
        sheet.appear();
        const QUuid reply = QUuid::createUuid();
        rig.readReply(reply);
        // Another source's reply does not change the sheet's mood; only its own preview does.
        QCOMPARE(sheet.avatarMood(), RobotMood::Waving);
        QSignalSpy previewing(&sheet, &RobotSettingsSheetModel::previewingChanged);
        // The preview replaces the playing reply and runs under the sheet's own previewId.
        sheet.preview();
        QCOMPARE(rig.player->speakingId(), std::optional(sheet.previewId()));
        QCOMPARE(sheet.avatarMood(), RobotMood::Speaking);
        QTRY_VERIFY(!rig.synth->spoken.isEmpty());
        QCOMPARE(rig.synth->spoken.last().text,
                 QStringLiteral("我是小岚，你的 AI 学习伙伴。今天想先学点什么？"));
        // A second preview stops it, leaving the player idle and the mood back at Waving; that
        // makes two previewingChanged signals.
        sheet.preview();
        QVERIFY(!rig.player->speakingId().has_value());
        QCOMPARE(sheet.avatarMood(), RobotMood::Waving);
        QCOMPARE(previewing.count(), 2);
    }

    void closingStopsOnlyThePreview() {
        Rig rig;
        {
            RobotSettingsSheetModel sheet(rig.store, *rig.player);
            sheet.appear();
            sheet.preview();
            QVERIFY(sheet.previewing());
            // Hiding the sheet stops its own preview.
            sheet.disappear();
            QVERIFY(!rig.player->speakingId().has_value());
        }
        const QUuid reply = QUuid::createUuid();
        {
            RobotSettingsSheetModel sheet(rig.store, *rig.player);
            sheet.appear();
            rig.readReply(reply);
            // A reply started elsewhere survives disappear, and the sheet's destruction, checked
            // below.
            sheet.disappear();
            QCOMPARE(rig.player->speakingId(), std::optional(reply));
        }
        QCOMPARE(rig.player->speakingId(), std::optional(reply)); // and destruction leaves it too
    }

    void languageChangeWhileShownStopsAndRefetches() {
        Rig rig;
        rig.platform.transport->on("GET", robotsPath,
                                   FakeTransport::Reply::json(200, RobotTestData::catalogBody("English")));
        // The store already keeps an en-US catalog; the refetch must still happen and replace it
        // with the served one.
        rig.store.setCatalog("en-US", RobotTestData::catalog("kept"));
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        sheet.setSession(&rig.session);
        // Not shown yet: a change is not the sheet's to act on.
        rig.store.setLanguage("ja-JP");
        QCOMPARE(rig.catalogRequests(), 0);
        sheet.appear();
        const QUuid reply = QUuid::createUuid();
        rig.readReply(reply);
        // While shown, a language change stops any speech and refetches, even when a catalog for
        // that language is cached.
        sheet.chooseLanguage(1);                        // English, whose catalog the store already keeps
        QVERIFY(!rig.player->speakingId().has_value()); // the chat reply stopped too
        QTRY_COMPARE(rig.catalogRequests(), 1);
        // The requested language travels as a query parameter.
        QCOMPARE(rig.platform.transport->requestsTo(robotsPath).first().url.query(),
                 QStringLiteral("language=en-US"));
        QTRY_COMPARE(rig.store.catalog().robots.first().name, QStringLiteral("English bot"));
        // Choosing the same language again is no change.
        sheet.chooseLanguage(sheet.languageIndex());
        // Waiting until no request is pending makes the unchanged count prove that no second fetch
        // was started.
        QTRY_COMPARE(rig.platform.transport->waiting(), 0);
        QCOMPARE(rig.catalogRequests(), 1);
    }

    void sheetOnACatalogWithoutScenes() {
        Rig rig;
        RobotCatalog bare = RobotTestData::catalog("bare", "zh-CN");
        bare.scenes.clear();
        rig.store.setCatalog("zh-CN", bare);
        RobotSettingsSheetModel sheet(rig.store, *rig.player);
        // No scenes means no robot to resolve, so the sheet returns an empty one.
        QCOMPARE(sheet.robot().id, QString());
        sheet.preview(); // nothing to read: no speech, no crash
        QVERIFY(!rig.player->speakingId().has_value());
    }

    // --- stage

    void stageLayouts() {
        Rig rig;
        RobotStageModel stage(rig.store);
        // Regular layout values first, then the compact ones; the tagline is hidden when compact.
        QCOMPARE(stage.avatarSize(), 118.0);
        QCOMPARE(stage.cornerRadius(), 28.0);
        QVERIFY(stage.showTagline());
        QCOMPARE(stage.tagline(), QStringLiteral("AI 学习伙伴 · 不是真人"));
        stage.setCompact(true);
        QCOMPARE(stage.avatarSize(), 54.0);
        QCOMPARE(stage.cornerRadius(), 22.0);
        QCOMPARE(stage.shadowBlur(), 10.0);
        QCOMPARE(stage.robotGlowRadius(), 160.0);
        QVERIFY(!stage.showTagline());
        QSignalSpy texts(&stage, &RobotStageModel::textsChanged);
        rig.store.setActiveLanguage(QStringLiteral("ja-JP"));
        // Exactly one textsChanged for one change of the active language.
        QCOMPARE(texts.count(), 1);
        QCOMPARE(stage.autoLanguage(), QStringLiteral("質問の言語に自動で切り替え"));
    }

    void stageDot_data() {
        // Moods go through the table as int and are cast back in the test; Thinking and Speaking
        // count as active, Idle and Waving do not.
        QTest::addColumn<int>("mood");
        QTest::addColumn<bool>("active");
        QTest::newRow("idle") << int(RobotMood::Idle) << false;
        QTest::newRow("thinking") << int(RobotMood::Thinking) << true;
        QTest::newRow("speaking") << int(RobotMood::Speaking) << true;
        QTest::newRow("waving is like idle") << int(RobotMood::Waving) << false;
    }
    void stageDot() {
        QFETCH(int, mood);
        QFETCH(bool, active);
        Rig rig;
        RobotStageModel stage(rig.store);
        stage.setMood(RobotMood(mood));
        QCOMPARE(stage.active(), active);
        // Active moods show the amber dot and inactive ones the mint dot.
        QCOMPARE(stage.dotColor(), active ? Theme::brandAmber() : Theme::brandMint());
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRobotViewModels)
#include "tst_robotviewmodels.moc"
