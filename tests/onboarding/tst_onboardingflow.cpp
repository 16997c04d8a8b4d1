// The first-run questionnaire: where each step leads (the start step that names one of the flow's own pages
// and step names that cannot be sent included), the exact requests of each step, failures, skipping it all,
// what each step shows, and the flow loaded offscreen as the gate declares it, with a picture of each page.
#include "AppSession.h"
#include "Await.h"
#include "OnboardingFlowViewModel.h"
#include "PageSuite.h"
#include "Symbols.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

using Reply = FakeTransport::Reply;
using Replies = QList<Reply>;

// Prefix of every step's route; the step name is appended after the trailing slash, so an empty
// name would leave only this collection path, which the "empty next step" row proves is never
// sent.
const QString onboarding = QStringLiteral("/api/v1/me/onboarding/");
const QString profilePath = QStringLiteral("/api/v1/me/learning-profile");
// A saved-profile reply with filled true; rows that save the profile answer with it and expect the
// session to count the profile as asked afterwards.
const QByteArray profileSaved = R"({"role":"student","grade":7,"filled":true})";

// Builds a 200 reply with no steps, finished false and next_step set to the given name, so
// next("diagnosis") ends in "next_step":"diagnosis"; the name goes into the JSON text as it
// stands, unescaped.
Reply next(const char *step) {
    return Reply::json(200, QByteArray(R"({"steps":[],"finished":false,"next_step":")") + step + "\"}");
}
// Lacks the next_step key altogether; the rows that use it expect the flow to fall back to the
// contract step.
const Reply noNext = Reply::json(200, R"({"steps":[{"step":"goal","status":"done"}],"finished":false})");
// next_step present but JSON null, which the rows expect to be treated the same as a missing key.
const Reply nullNext = Reply::json(200, R"({"steps":[],"finished":false,"next_step":null})");
// finished true wins over the named next step: the "finished: step kept" row stays on goal and
// sees finished emitted once, even though this reply names contract.
const Reply done = Reply::json(200, R"({"steps":[],"finished":true,"next_step":"contract"})");
// A failing reply whose message text is what the rows expect as the first alert.
const Reply busyServer = Reply::json(503, R"({"code":"busy","message":"服务繁忙"})");

// The transport answers every request with the next reply of the script.
void script(TestPlatform &platform, Replies replies) {
    // The queue lives behind a shared pointer so the lambda, which is copied into the transport,
    // pops from one list; each request takes the front reply, and once the list is empty every
    // further request gets a 500 with an empty body. Calling script again installs a fresh queue,
    // so replies left over from an earlier script are dropped.
    auto queue = std::make_shared<Replies>(std::move(replies));
    platform.transport->fallback = [queue](const HttpRequest &) {
        return queue->isEmpty() ? Reply::json(500, "") : queue->takeFirst();
    };
}

// "PUT <path as sent>" of every request so far.
QStringList sent(const TestPlatform &platform) {
    // Uses the fully encoded path, so percent-encoding of step names shows in the comparison, e.g.
    // "a/b?c" is expected as "a%2Fb%3Fc"; the query and host are not part of the line.
    QStringList lines;
    for (const HttpRequest &request : platform.transport->requests)
        lines << QString::fromLatin1(request.method) + u' ' + request.url.path(QUrl::FullyEncoded);
    return lines;
}

// Parses the request body; a body that is not a JSON object gives an empty object, which would
// then fail any comparison with an expected body.
QJsonObject bodyOf(const HttpRequest &request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Maps a row's action name onto the view model: "start" is synchronous, "save" and "skip" both run
// the submit (skip passes true) and wait for its task, "skipAll" waits for the whole skip chain,
// and any other name fails the test.
void act(OnboardingFlowViewModel &flow, const QString &action) {
    if (action == u"start") {
        flow.startFromIntro();
    } else if (action == u"save" || action == u"skip") {
        auto task = flow.runSubmit(action == u"skip");
        Await::result(task);
    } else if (action == u"skipAll") {
        auto task = flow.runSkipAll();
        Await::result(task);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

// The gate's scene: the Loader stays inactive until the test sets flowActive, so the flow view is
// created only then; it opens itself once completed, and each finished signal adds one to
// finishedCount, which the test reads at the end. The flow alias exposes the loaded item, and it
// is null while inactive.
const QByteArray flowScene = R"(
import QtQuick
import Quorvel.Core
import Quorvel.Onboarding
Item {
    id: gate
    property AppSession session
    property string startStep: "goal"
    property int finishedCount: 0
    Loader {
        id: loader
        objectName: "flowLoader"
        anchors.fill: parent
        active: false
        sourceComponent: OnboardingFlowView {
            session: gate.session
            startStep: gate.startStep
            Component.onCompleted: open()
            onFinished: gate.finishedCount += 1
        }
    }
    property alias flow: loader.item
    property alias flowActive: loader.active
}
)";

using QmlHarness::textsBelow;

} // namespace

// Registers the reply type with the meta-type system so QTest data columns can hold replies and
// lists of them.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestOnboardingFlow : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // Where each action leads, what it sends, and what it leaves in the session.
    void transitions_data() {
        // Whether the session already counts the profile as asked before the run; with false,
        // "start" leads to the profile page whatever the start step is.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("startStep");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("finished");
        QTest::addColumn<bool>("askedAfter");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("error"); // empty: no alert
        // Rows that expect no request at all compare against this empty list.
        const QStringList none;
        const QString putGoal = "PUT " + onboarding + "goal";
        const QString putProfile = "PUT " + profilePath;
        const QStringList startSave{"start", "save"};

        // Profile not asked: "start" shows the profile first, sends nothing, and leaves the
        // session's flag untouched.
        QTest::newRow("intro: profile not asked")
            << false << "goal" << QStringList{"start"} << Replies{} << "profile" << 0 << false << none << "";
        // Profile already asked: "start" jumps straight to the start step.
        QTest::newRow("intro: profile asked") << true << "diagnosis" << QStringList{"start"} << Replies{}
                                              << "diagnosis" << 0 << true << none << "";
        // A start step of intro or profile, or an empty one, cannot be the first questionnaire
        // page once the profile is asked, so these three rows all land on goal.
        QTest::newRow("intro: asked, start step intro")
            << true << "intro" << QStringList{"start"} << Replies{} << "goal" << 0 << true << none << "";
        QTest::newRow("intro: asked, start step profile")
            << true << "profile" << QStringList{"start"} << Replies{} << "goal" << 0 << true << none << "";
        QTest::newRow("intro: asked, no start step")
            << true << "" << QStringList{"start"} << Replies{} << "goal" << 0 << true << none << "";
        // Skipping the profile sends no request, still marks it as asked, and then goes to the
        // start step.
        QTest::newRow("profile skipped: start step, nothing sent")
            << false << "diagnosis" << QStringList{"start", "skip"} << Replies{} << "diagnosis" << 0 << true
            << none << "";
        // Saving the profile sends one PUT to the profile route and then moves on to the start
        // step.
        QTest::newRow("profile saved: start step")
            << false << "goal" << startSave << Replies{Reply::json(200, profileSaved)} << "goal" << 0 << true
            << QStringList{putProfile} << "";
        // A saved reply with filled false still marks the profile as asked and moves on to the
        // start step.
        QTest::newRow("profile saved, reply not filled: still on")
            << false << "contract" << startSave << Replies{Reply::json(200, R"({"filled":false})")}
            << "contract" << 0 << true << QStringList{putProfile} << "";
        // With the profile as its own start step, leaving the profile page leads to goal rather
        // than back to profile; saving and skipping behave the same.
        QTest::newRow("start step profile: saved -> goal")
            << false << "profile" << startSave << Replies{Reply::json(200, profileSaved)} << "goal" << 0
            << true << QStringList{putProfile} << "";
        QTest::newRow("start step profile: skipped -> goal")
            << false << "profile" << QStringList{"start", "skip"} << Replies{} << "goal" << 0 << true << none
            << "";
        QTest::newRow("start step intro: skipped -> goal") << false << "intro" << QStringList{"start", "skip"}
                                                           << Replies{} << "goal" << 0 << true << none << "";
        // ".." is treated like a name that cannot be sent and falls back to contract, unlike a
        // plain unknown name such as "reflection", which is kept.
        QTest::newRow("start step '..': contract")
            << true << ".." << QStringList{"start"} << Replies{} << "contract" << 0 << true << none << "";
        // A failed profile save keeps the page, leaves the profile not asked, and shows the
        // server's message as the alert.
        QTest::newRow("profile save fails: stays, not asked")
            << false << "goal" << startSave << Replies{busyServer} << "profile" << 0 << false
            << QStringList{putProfile} << "服务繁忙";
        // A reply naming the next step moves the flow there; the PUT goes to the current step's
        // route.
        QTest::newRow("reply names the next step")
            << true << "goal" << startSave << Replies{next("diagnosis")} << "diagnosis" << 0 << true
            << QStringList{putGoal} << "";
        QTest::newRow("no next step: contract") << true << "goal" << startSave << Replies{noNext}
                                                << "contract" << 0 << true << QStringList{putGoal} << "";
        QTest::newRow("null next step: contract") << true << "goal" << startSave << Replies{nullNext}
                                                  << "contract" << 0 << true << QStringList{putGoal} << "";
        // An empty next_step falls back to contract, so the second save PUTs the contract route
        // and finishes, and the bare collection path is never requested.
        QTest::newRow("empty next step: contract, never the collection")
            << true << "goal" << QStringList{"start", "save", "save"} << Replies{next(""), done} << "contract"
            << 1 << true << QStringList{putGoal, "PUT " + onboarding + "contract"} << "";
        // "." is treated like "..": it falls back to contract.
        QTest::newRow("next step '.': contract") << true << "goal" << startSave << Replies{next(".")}
                                                 << "contract" << 0 << true << QStringList{putGoal} << "";
        // A name the flow has no page for is still kept as the current step; stepShows covers how
        // such a step is shown.
        QTest::newRow("unknown next step kept") << true << "goal" << startSave << Replies{next("reflection")}
                                                << "reflection" << 0 << true << QStringList{putGoal} << "";
        // The kept name "a/b?c" is encoded as one path segment when the next save sends it, with
        // the slash as %2F and the question mark as %3F.
        QTest::newRow("next step percent-encoded in the path")
            << true << "goal" << QStringList{"start", "save", "save"} << Replies{next("a/b?c"), done}
            << "a/b?c" << 1 << true << QStringList{putGoal, "PUT " + onboarding + "a%2Fb%3Fc"} << "";
        // A finished reply emits finished once and leaves the step where it was.
        QTest::newRow("finished: step kept") << true << "goal" << startSave << Replies{done} << "goal" << 1
                                             << true << QStringList{putGoal} << "";
        // A failing reply keeps the step and raises the server's message as the alert.
        QTest::newRow("failure keeps the step") << true << "goal" << startSave << Replies{busyServer}
                                                << "goal" << 0 << true << QStringList{putGoal} << "服务繁忙";
        // A 200 reply without the finished field is rejected as undecodable: the step stays and
        // the alert shows the fixed format-error text instead of a server message.
        QTest::newRow("undecodable reply keeps the step")
            << true << "diagnosis" << startSave << Replies{Reply::json(200, R"({"steps":[]})")} << "diagnosis"
            << 0 << true << QStringList{"PUT " + onboarding + "diagnosis"} << "响应格式不正确";
        // After the first save fails and the alert is dismissed, the retry goes to the same route;
        // only the first alert is compared, so the row expects the busy message.
        QTest::newRow("a second try after a failure")
            << true << "goal" << QStringList{"start", "save", "save"}
            << Replies{busyServer, next("diagnosis")} << "diagnosis" << 0 << true
            << QStringList{putGoal, putGoal} << "服务繁忙";
        // The fixed order of a skip-all chain: goal, then diagnosis, then contract.
        const QStringList allThree{putGoal, "PUT " + onboarding + "diagnosis",
                                   "PUT " + onboarding + "contract"};
        // Skip-all sends all three PUTs in that fixed order no matter what the start step or the
        // replies name. It stays on intro, finishes once even though the last reply does not say
        // finished, and marks the profile as asked.
        QTest::newRow("skip all") << false << "diagnosis" << QStringList{"skipAll"}
                                  << Replies{next("diagnosis"), next("contract"), noNext} << "intro" << 1
                                  << true << allThree << "";
        // When the second skip fails, the chain stops after two requests, does not finish, leaves
        // the profile not asked, and shows the alert.
        QTest::newRow("skip all: second fails")
            << false << "goal" << QStringList{"skipAll"} << Replies{next("diagnosis"), busyServer} << "intro"
            << 0 << false << allThree.mid(0, 2) << "服务繁忙";
        // A skip-all that failed at goal restarts from goal on the next try, so goal is sent twice
        // in all: 1 + 3 = 4 requests.
        QTest::newRow("skip all: tried again from goal")
            << false << "goal" << QStringList{"skipAll", "skipAll"}
            << Replies{busyServer, next("diagnosis"), next("contract"), done} << "intro" << 1 << true
            << QStringList{putGoal} + allThree << "服务繁忙";
    }
    void transitions() {
        QFETCH(bool, asked);
        QFETCH(QString, startStep);
        QFETCH(QStringList, actions);
        QFETCH(Replies, replies);
        QFETCH(QString, step);
        QFETCH(int, finished);
        QFETCH(bool, askedAfter);
        QFETCH(QStringList, requests);
        QFETCH(QString, error);
        // Each row gets its own transport, session and flow, so requests and replies never carry
        // over between rows.
        TestPlatform platform;
        script(platform, replies);
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        session.setProfileAsked(asked);
        OnboardingFlowViewModel flow;
        flow.setSession(&session);
        flow.setStartStep(startStep);
        QSignalSpy finishedSpy(&flow, &OnboardingFlowViewModel::finished);
        // Collects the message only while the alert is visible, so message changes that are not
        // alerts, such as the clearing done by dismissMessage, are not recorded.
        QStringList alerts;
        connect(&flow, &OnboardingFlowViewModel::messageChanged, this, [&] {
            if (flow.alertVisible())
                alerts << flow.message();
        });
        // The flow always opens on intro, whatever start step was set.
        QCOMPARE(flow.step(), QStringLiteral("intro"));

        for (const QString &action : actions) {
            act(flow, action);
            // For the asynchronous actions, act has already waited for the task, so no request may
            // still be running here.
            QVERIFY(!flow.busy());
            // The learner closes the alert before trying again.
            flow.dismissMessage();
        }
        QCOMPARE(flow.step(), step);
        QCOMPARE(finishedSpy.count(), finished);
        QCOMPARE(session.profileAsked(), askedAfter);
        // No row sets the session's onboarding done; completion shows only as the finished signal.
        QCOMPARE(session.onboardingDone(), false);
        QCOMPARE(sent(platform), requests);
        // value(0) gives an empty string when no alert was raised, which matches the rows that
        // pass "".
        QCOMPARE(alerts.value(0), error);
    }

    // The exact body of each step, submitted or skipped, untouched or edited.
    void bodies_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        const QString goalPath = onboarding + "goal";
        const QString diagnosisPath = onboarding + "diagnosis";
        const QString contractPath = onboarding + "contract";
        // A skipped step sends skip true with empty answers, whatever edits were made before.
        const QByteArray skipped = R"({"skip":true,"answers":{}})";
        // A weekly minutes value of 187.9 goes out as 187: the fraction is cut off, not rounded.
        QTest::newRow("goal edited: whole minutes")
            << "goal" << true << false << goalPath
            << QByteArray(R"({"skip":false,"answers":{"target":"exam_prep","weekly_minutes":187}})");
        QTest::newRow("goal skipped after edits") << "goal" << true << true << goalPath << skipped;
        // Untouched, each of the four modules scores 3.
        QTest::newRow("diagnosis: all four at 3")
            << "diagnosis" << false << false << diagnosisPath
            << QByteArray(R"({"skip":false,"answers":{"rational_numbers":3,"algebra_basics":3,"equations":3,
                             "geometry":3}})");
        // Scores are clamped to 1..5, so 5 stays 5, 9 becomes 5 and 0 becomes 1; "fractions" is
        // not a module and is left out, and algebra_basics keeps its default of 3.
        QTest::newRow("diagnosis edited: clamped, no strangers")
            << "diagnosis" << true << false << diagnosisPath
            << QByteArray(R"({"skip":false,"answers":{"rational_numbers":5,"algebra_basics":3,"equations":5,
                             "geometry":1}})");
        QTest::newRow("diagnosis skipped") << "diagnosis" << true << true << diagnosisPath << skipped;
        // Untouched contract answers are the default persona and reminder.
        QTest::newRow("contract")
            << "contract" << false << false << contractPath
            << QByteArray(R"({"skip":false,"answers":{"persona":"cheerful","reminder":"standard"}})");
        QTest::newRow("contract edited")
            << "contract" << true << false << contractPath
            << QByteArray(R"({"skip":false,"answers":{"persona":"strict","reminder":"high"}})");
        QTest::newRow("contract skipped") << "contract" << true << true << contractPath << skipped;
        // A step the flow does not know sends the contract's answers to its own route.
        QTest::newRow("unknown step: contract answers")
            << "reflection" << false << false << onboarding + "reflection"
            << QByteArray(R"({"skip":false,"answers":{"persona":"cheerful","reminder":"standard"}})");
        // The profile step sends the form's own body to the profile route, without the skip or
        // answers wrapper.
        QTest::newRow("profile: the form's body")
            << "profile" << false << false << profilePath
            << QByteArray(R"({"role":"student","grade":7,"edition":"rj","daily_minutes":30})");
        // Edited profile: daily minutes of 45.5 go out as 45, and the surrounding spaces of the
        // nickname and the trailing newline of the school are trimmed.
        QTest::newRow("profile edited: trimmed")
            << "profile" << true << false << profilePath
            << QByteArray(R"({"role":"parent","grade":9,"edition":"bs","daily_minutes":45,"nickname":"小岚",
                             "school":"第一中学"})");
    }
    void bodies() {
        QFETCH(QString, step);
        QFETCH(bool, edited);
        QFETCH(bool, skip);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        TestPlatform platform;
        // One reply is enough because each row sends exactly one request; the profile row needs
        // the saved reply, and every other row needs finished.
        script(platform, {step == u"profile" ? Reply::json(200, profileSaved) : done});
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        // Asked stays false only for the profile row, so startFromIntro shows the profile; every
        // other row lands directly on its step.
        session.setProfileAsked(step != u"profile");
        OnboardingFlowViewModel flow;
        flow.setSession(&session);
        flow.setStartStep(step);
        flow.startFromIntro();
        QCOMPARE(flow.step(), step);
        // Every field of every step is edited, so each row also proves that only the current
        // step's answers go out.
        if (edited) {
            flow.setTarget(QStringLiteral("exam_prep"));
            flow.setWeeklyMinutes(187.9);
            flow.setScore(QStringLiteral("rational_numbers"), 5);
            flow.setScore(QStringLiteral("equations"), 9);
            flow.setScore(QStringLiteral("geometry"), 0);
            flow.setScore(QStringLiteral("fractions"), 4);
            flow.setPersona(QStringLiteral("strict"));
            flow.setReminder(QStringLiteral("high"));
            LearningProfileAnswers &profile = *flow.profile();
            profile.setRole(QStringLiteral("parent"));
            profile.setGrade(9);
            profile.setEdition(QStringLiteral("bs"));
            profile.setDailyMinutes(45.5);
            profile.setNickname(QStringLiteral(" 小岚 "));
            profile.setSchool(QStringLiteral("第一中学\n"));
        }
        act(flow, skip ? QStringLiteral("skip") : QStringLiteral("save"));
        QCOMPARE(platform.transport->requests.size(), 1);
        const HttpRequest &request = platform.transport->requests.first();
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.url.path(QUrl::FullyEncoded), path);
        QCOMPARE(bodyOf(request), QJsonDocument::fromJson(body).object());
        if (step == u"profile")
            QCOMPARE(bodyOf(request), flow.profile()->requestBody());
        // Whole numbers go out without a fraction.
        QVERIFY(!request.body.contains(".0"));
    }

    // What a step shows where the rule is more than a lookup: the intro's badge without progress, the last
    // step's own label, and a step the flow does not know shown as the contract page with "下一步".
    void stepShows_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        // The intro has position 0 and is the only row with a badge; its secondary button is
        // skip-all.
        QTest::newRow("intro") << "intro" << 0 << "约 2 分钟 · 每步都可跳过"
                               << "sparkles"
                               << "欢迎来到岚帆伴"
                               << "回答几个小问题，伙伴会为你定制学习节奏。"
                               << "intro"
                               << "开始"
                               << "全部跳过，直接使用";
        // Goal is second after the profile, so its position is 2.
        QTest::newRow("goal") << "goal" << 2 << ""
                              << "scope"
                              << "学习目标"
                              << "定一个方向，伙伴按这个帮你排计划。"
                              << "goal"
                              << "下一步"
                              << "跳过这一步";
        // Contract is the last step, at position 4, with its own primary label instead of the
        // usual next label.
        QTest::newRow("contract") << "contract" << 4 << ""
                                  << "hand.wave.fill"
                                  << "伙伴约定"
                                  << "选一个你喜欢的陪伴方式。"
                                  << "contract"
                                  << "完成，开始学习"
                                  << "跳过这一步";
        // An unknown step shows the contract's header and page but keeps the usual next label,
        // because it is not the known last step.
        QTest::newRow("unknown: contract with 下一步") << "reflection" << 4 << ""
                                                       << "hand.wave.fill"
                                                       << "伙伴约定"
                                                       << "选一个你喜欢的陪伴方式。"
                                                       << "contract"
                                                       << "下一步"
                                                       << "跳过这一步";
    }
    void stepShows() {
        QFETCH(QString, step);
        QFETCH(int, position);
        QFETCH(QString, badge);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, page);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        // The header and labels come from static lookups on the step name, so no view model
        // instance is needed.
        const OnboardingFlowViewModel::Header header = OnboardingFlowViewModel::header(step);
        QCOMPARE(header.position, position);
        QCOMPARE(header.badge, badge);
        QCOMPARE(header.icon, icon);
        QCOMPARE(header.title, title);
        QCOMPARE(header.subtitle, subtitle);
        QCOMPARE(OnboardingFlowViewModel::pageKind(step), page);
        QCOMPARE(OnboardingFlowViewModel::primaryLabel(step), primary);
        QCOMPARE(OnboardingFlowViewModel::secondaryLabel(step), secondary);
        // The header's icon must also exist in the icon font.
        QVERIFY(Symbols::contains(icon));
    }

    // Every symbol the pages draw from the tables is one the icon font has; the intro rows are the four
    // question headers.
    void tables() {
        // A default-constructed flow, so the scores checked below are the initial ones.
        const OnboardingFlowViewModel flow;
        QStringList icons;
        // Gathers every icon of the target, persona and reminder options, plus the module table's,
        // and checks each one against the icon font.
        for (const auto *table : {&flow.targets(), &flow.personas(), &flow.reminders()})
            for (const auto &option : *table)
                icons << option.icon;
        for (const auto &module : flow.moduleTable())
            icons << module.icon;
        for (const QString &icon : icons)
            QVERIFY2(Symbols::contains(icon), qPrintable(icon));
        // The intro lists four numbered rows, 1 to 4, whose titles and icons match the headers of
        // profile, goal, diagnosis and contract in that order.
        const QVariantList rows = OnboardingFlowViewModel::introRows();
        QCOMPARE(rows.size(), 4);
        const QString steps[] = {"profile", "goal", "diagnosis", "contract"};
        for (int i = 0; i < 4; ++i) {
            const QVariantMap row = rows[i].toMap();
            QCOMPARE(row.value("number").toInt(), i + 1);
            QCOMPARE(row.value("title").toString(), OnboardingFlowViewModel::header(steps[i]).title);
            QCOMPARE(row.value("icon").toString(), OnboardingFlowViewModel::header(steps[i]).icon);
        }
        QCOMPARE(
            flow.scores(),
            (QVariantMap{{"rational_numbers", 3}, {"algebra_basics", 3}, {"equations", 3}, {"geometry", 3}}));
        // Asking for the score of a module that is not in the table gives the default 3.
        QCOMPARE(flow.score(QStringLiteral("fractions")), 3);
    }

    // While a request runs, every button is ignored; the flow let go in its own finished handler, or while
    // its request runs, writes nothing afterwards.
    void busyAndLifetime() {
        TestPlatform platform;
        // The delayed reply keeps the goal request running, so the presses below land while the
        // flow is busy.
        script(platform, {next("diagnosis").after(40)});
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        session.setProfileAsked(true);
        OnboardingFlowViewModel flow;
        flow.setSession(&session);
        flow.setStartStep(QStringLiteral("goal"));
        // On intro the primary button is start; the profile counts as asked, so it lands on goal.
        flow.primary(); // "开始"
        QCOMPARE(flow.step(), QStringLiteral("goal"));
        // The spy starts after start, so it sees only the submit turning busy on and then off
        // again.
        QSignalSpy busy(&flow, &OnboardingFlowViewModel::busyChanged);
        flow.primary();
        QVERIFY(flow.busy());
        // Both of these presses land while the request runs and must not send anything or change
        // the step.
        flow.primary();
        flow.secondary();
        QTRY_VERIFY(!flow.busy());
        // Two changes, on and off, together with a single request, show the ignored presses had no
        // effect.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(platform.transport->requests.size(), 1);
        QCOMPARE(flow.step(), QStringLiteral("diagnosis"));

        // Skip-all on the intro ignores "开始" while it runs.
        OnboardingFlowViewModel intro;
        intro.setSession(&session);
        // A new script for the second flow: on intro the secondary button is skip-all, and its
        // three requests bring the total to 4.
        script(platform, {noNext.after(20), noNext, noNext});
        intro.secondary();
        intro.primary();
        // The start pressed during skip-all was ignored, so the flow is still on intro.
        QCOMPARE(intro.step(), QStringLiteral("intro"));
        QTRY_VERIFY(!intro.busy());

        // Let go when finished.
        script(platform, {done.after(10)});
        // A heap flow that is deleted inside its own finished handler, to show it touches nothing
        // afterwards.
        auto *owned = new OnboardingFlowViewModel;
        owned->setSession(&session);
        owned->setStartStep(QStringLiteral("contract"));
        owned->startFromIntro();
        // QPointer turns null once the flow is deleted, which the wait below relies on.
        QPointer<OnboardingFlowViewModel> watched(owned);
        int busyChanges = 0;
        connect(owned, &OnboardingFlowViewModel::busyChanged, this, [&] { ++busyChanges; });
        connect(owned, &OnboardingFlowViewModel::finished, this, [&] { delete owned; });
        owned->primary();
        QTRY_VERIFY(!watched);
        // No reply may still be held by the transport, so nothing is left to reach the deleted
        // flow.
        QTRY_COMPARE(platform.transport->waiting(), 0);
        QCOMPARE(busyChanges, 1); // the start: `finished` comes before the write ends, with the flow gone

        // Let go while its request runs.
        script(platform, {busyServer.after(20)});
        // A flow deleted while its delayed failing request is still running; the reply must arrive
        // without any effect.
        auto *dropped = new OnboardingFlowViewModel;
        dropped->setSession(&session);
        dropped->setStartStep(QStringLiteral("goal"));
        dropped->startFromIntro();
        dropped->primary();
        delete dropped;
        QTRY_COMPARE(platform.transport->waiting(), 0);
        // One goal, three skip-all, one contract and one dropped goal request make six.
        QCOMPARE(platform.transport->requests.size(), 6);
    }

    // The flow as the gate declares it: each page with its texts and a picture, taps writing the answers,
    // Enter pressing the primary button, the error alert, and no QML warning on the way.
    void flowOnScreen() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        // A 430 by 900 view; the popup's content is expected to fill exactly this size.
        QmlHarness::View view(QSize(430, 900));
        // The session goes in as the gate's initial property, and the URL gives the scene a base
        // for resolving imports.
        QVERIFY2(view.loadData(flowScene, {{"session", QVariant::fromValue(&session)}},
                               QUrl(QStringLiteral("qrc:/tests/OnboardingFlowScene.qml"))),
                 qPrintable(view.error()));
        // The gate turns the flow on once the server's overview is in, with the window long shown.
        view.root()->setProperty("flowActive", true);
        QObject *popup = nullptr;
        // Waits until the Loader has created the flow, then until its own open() has taken effect.
        QTRY_VERIFY((popup = view.root()->property("flow").value<QObject *>()));
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *vm = popup->property("viewModel").value<OnboardingFlowViewModel *>();
        QVERIFY(vm);
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        // The content covers the whole view, 430 by 900.
        QCOMPARE(content->width(), 430.0);
        QCOMPARE(content->height(), 900.0);

        // Returns the first expected text that is not shown, or an empty string, so a failing
        // comparison names the missing text.
        const auto showsAll = [&](const QStringList &expected) {
            const QStringList texts = textsBelow(content);
            for (const QString &text : expected)
                if (!texts.contains(text))
                    return text;
            return QString();
        };
        // Waits for the page kind first, then for the window to be at rest, so pictures and clicks
        // never catch a page still moving in.
        const auto settle = [&](const QString &page) {
            QTRY_COMPARE(vm->pageKind(), page);
            QVERIFY(QmlHarness::waitAtRest(view.window())); // the page has slid in
        };

        settle(QStringLiteral("intro"));
        QCOMPARE(showsAll({"欢迎来到岚帆伴", "约 2 分钟 · 每步都可跳过", "接下来会问你", "基本信息",
                           "身份、年级、教材版本", "伙伴约定", "你的信息只用于学习", "开始",
                           "全部跳过，直接使用"}),
                 QString());
        // The intro shows no step bar, only its badge.
        QVERIFY(!QmlHarness::findItem(content, QStringLiteral("headerStepBar"), true));
        shoot(view, QStringLiteral("onboarding-intro"));

        // Enter is the primary button: "开始" leads to the profile.
        QTest::keyClick(&view.window(), Qt::Key_Return);
        // The session was never marked as asked, so Enter, pressing start, leads to the profile
        // first.
        settle(QStringLiteral("profile"));
        QCOMPARE(showsAll({"基本信息", "1/4", "我是", "当前年级", "每天想学多久", "下一步", "跳过这一步"}),
                 QString());
        // The profile page shows its 1/4 progress but not the intro's badge.
        QVERIFY(!QmlHarness::findItem(content, QStringLiteral("headerBadge"), true));
        shoot(view, QStringLiteral("onboarding-profile"));

        // Skipping the profile sends nothing, marks it as asked, and leads to the scene's start
        // step, goal.
        QVERIFY(view.click(QmlHarness::findItem(content, QStringLiteral("secondaryButton"), true)));
        settle(QStringLiteral("goal"));
        QVERIFY(session.profileAsked());
        QCOMPARE(showsAll({"学习目标", "2/4", "这学期你最想", "跟上课堂进度", "准备考试", "每周大概能学多久",
                           "伙伴会把时间拆到每天，不会一次排太满。"}),
                 QString());
        // The default target's tile starts out selected.
        QVERIFY(
            QmlHarness::visibleTitled(content, "targetTile", "跟上课堂进度")->property("selected").toBool());
        QVERIFY(view.click(QmlHarness::visibleTitled(content, "targetTile", "补上落下的内容")));
        // The tap writes the tile's value into the view model, and the selection then follows that
        // value.
        QTRY_COMPARE(vm->target(), QStringLiteral("catch_up"));
        QTRY_VERIFY(QmlHarness::visibleTitled(content, "targetTile", "补上落下的内容")
                        ->property("selected")
                        .toBool());
        shoot(view, QStringLiteral("onboarding-goal"));

        // Registers this route's reply, so the goal save leads to diagnosis.
        platform.transport->on("PUT", onboarding + "goal", next("diagnosis"));
        QVERIFY(view.click(QmlHarness::findItem(content, QStringLiteral("primaryButton"), true)));
        settle(QStringLiteral("diagnosis"));
        QCOMPARE(showsAll({"能力自评", "3/4", "觉得自己掌握得怎么样", "点星星打分", "有理数", "几何初步",
                           "基本会了"}),
                 QString());
        const QList<QQuickItem *> dividers =
            QmlHarness::visibleNamed(content, QStringLiteral("moduleDivider"));
        // Four module rows have dividers only between them, three in all.
        QCOMPARE(dividers.size(), 3); // none under the last row
        // The score is set on the view model directly, and the shown label follows it.
        vm->setScore(QStringLiteral("geometry"), 5);
        QTRY_VERIFY(textsBelow(content).contains(QStringLiteral("非常拿手")));
        shoot(view, QStringLiteral("onboarding-diagnosis"));

        // A reply with no next step sends the flow to contract.
        platform.transport->on("PUT", onboarding + "diagnosis", noNext);
        QVERIFY(view.click(QmlHarness::findItem(content, QStringLiteral("primaryButton"), true)));
        settle(QStringLiteral("contract"));
        QCOMPARE(showsAll({"伙伴约定", "4/4", "你喜欢的伙伴风格", "活泼鼓励型", "提醒频率", "适中", "多一点",
                           "完成，开始学习"}),
                 QString());
        // The default persona and reminder tiles start out selected.
        QVERIFY(
            QmlHarness::visibleTitled(content, "personaTile", "活泼鼓励型")->property("selected").toBool());
        QVERIFY(QmlHarness::visibleTitled(content, "reminderTile", "适中")->property("selected").toBool());
        QVERIFY(view.click(QmlHarness::visibleTitled(content, "reminderTile", "多一点")));
        QTRY_COMPARE(vm->reminder(), QStringLiteral("high"));
        shoot(view, QStringLiteral("onboarding-contract"));

        // Two replies for the same route are used in turn: first a slow failure, then finished for
        // the retry.
        platform.transport->on("PUT", onboarding + "contract", busyServer.after(300));
        platform.transport->on("PUT", onboarding + "contract", done); // the second try
        QVERIFY(view.click(QmlHarness::findItem(content, QStringLiteral("primaryButton"), true)));
        // The slow reply keeps the flow busy long enough to be seen before the alert appears.
        QTRY_VERIFY(vm->busy());
        QTRY_VERIFY_WITH_TIMEOUT(vm->alertVisible(), 3000);
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        // Behind the alert the contract page is still the one shown.
        QCOMPARE(showsAll({"伙伴约定"}), QString());
        shoot(view, QStringLiteral("onboarding-error"));
        QTest::keyClick(&view.window(), Qt::Key_Escape); // closes the alert, never the flow
        QTRY_VERIFY(!vm->alertVisible());
        // Escape dismissed only the alert; the popup is still open.
        QVERIFY(popup->property("opened").toBool());

        // The retry gets the finished reply, and the gate counts exactly one finished.
        QVERIFY(view.click(QmlHarness::findItem(content, QStringLiteral("primaryButton"), true)));
        QTRY_COMPARE(view.root()->property("finishedCount").toInt(), 1);
    }
};

QTEST_MAIN(TestOnboardingFlow)
#include "tst_onboardingflow.moc"
