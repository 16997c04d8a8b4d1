/*
 * Tests the chapter picker view model against a fake transport: how subject codes become labels
 * and section titles, how chapters are grouped and ordered into rows, what the loading, spinner,
 * empty-text and failure states show, and which answers are dropped once the picker leaves the
 * screen or is destroyed. Each test builds a Fixture whose picker is bound to a signed-in session,
 * queues canned replies on the chapters route, drives a load or refresh to completion with Await,
 * then reads the picker's properties, its row model and the requests the transport recorded.
 * Several tests queue two replies on the same route and rely on the first load getting the first
 * reply and the next load the second, which lets them stage a success followed by a failure or a
 * changed list.
 */
#include "AppSession.h"
#include "Await.h"
#include "ChapterPickerViewModel.h"
#include "Fixtures.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Every reply in these tests is queued as a GET on this route, and count(chaptersPath) later tells
// how many loads reached the server.
const QString chaptersPath = QStringLiteral("/api/v1/knowledge/chapters");

// Always a junior-stage chapter; an empty name falls back to the code, so chapter("c", "math", 7)
// is named "c", which keeps rows tellable apart in the grouping rows.
ChapterItem chapter(const QString &code, const QString &subject, qint64 grade, const QString &name = {}) {
    return {code, subject, QStringLiteral("junior"), grade, name.isEmpty() ? code : name};
}

// Builds the server's answer shape: a compact JSON object whose "items" array holds one object per
// chapter with all five fields, in the order given; an empty list gives {"items":[]}, the same
// body anEmptyCatalogueSaysSo writes by hand.
QByteArray chaptersBody(const QList<ChapterItem> &chapters) {
    QJsonArray items;
    for (const ChapterItem &c : chapters) {
        items.append(QJsonObject{{"code", c.code},
                                 {"subject", c.subject},
                                 {"stage", c.stage},
                                 {"grade", c.grade},
                                 {"name", c.name}});
    }
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// Two math grade-7 chapters and one physics grade-8 chapter, so a load of it yields two sections
// with the math one holding two rows.
const QList<ChapterItem> sample{chapter("m7-1", "math", 7, "有理数"),
                                chapter("m7-2", "math", 7, "整式的加减"),
                                chapter("p8-1", "physics", 8, "机械运动")};

// Only rows flagged startsSection contribute, so each section's title is collected once, in the
// order the rows show them.
QStringList sectionTitles(const ChapterPickerViewModel &picker) {
    QStringList titles;
    for (const ChapterPickerRow &row : picker.rows()) {
        if (row.startsSection)
            titles.append(row.section);
    }
    return titles;
}

// Members are constructed in declaration order, so the platform exists before the session and
// picker are built and is destroyed after them.
struct Fixture {
    TestPlatform platform;
    AppSession session;
    ChapterPickerViewModel picker;

    // The token set here is what the picker's requests carry; aLoadShowsTheChapters checks it
    // arrives as "Bearer at".
    Fixture() {
        session.setAccessToken(QStringLiteral("at"));
        picker.setSession(&session);
    }
    FakeTransport &transport() { return *platform.transport; }
};

} // namespace

// Registers the types so QTest data columns can hold them and QFETCH can read them back.
Q_DECLARE_METATYPE(QList<ChapterItem>)
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestChapterPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the five exact lower-case codes get a built-in label; differing case, surrounding
    // spaces, an unknown code and the empty string are all returned unchanged.
    void subjectLabels_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("math") << "math"
                              << "数学";
        QTest::newRow("chinese") << "chinese"
                                 << "语文";
        QTest::newRow("english") << "english"
                                 << "英语";
        QTest::newRow("physics") << "physics"
                                 << "物理";
        QTest::newRow("chemistry") << "chemistry"
                                   << "化学";
        QTest::newRow("capitalised stays") << "Math"
                                           << "Math";
        QTest::newRow("unknown stays") << "biology"
                                       << "biology";
        QTest::newRow("padded stays") << " math"
                                      << " math";
        QTest::newRow("empty") << ""
                               << "";
    }
    void subjectLabels() {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(ChapterPickerViewModel::subjectLabel(code), label);
        // The title is the label, " · ", the grade and the grade suffix, so subject "math" at
        // grade 7 gives "数学 · 7 年级", and an unknown code keeps its raw text in the title.
        QCOMPARE(ChapterPickerViewModel::groupTitle(chapter("c", code, 7)),
                 label + QStringLiteral(" · 7 年级"));
    }

    // Sections: titles ascending by code point (grades compared as text), each section in server order.
    void grouping_data() {
        // Titles are compared as whole strings, so the label decides the order first and the grade
        // only breaks ties between equal labels.
        QTest::addColumn<QList<ChapterItem>>("chapters");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("codes"); // the chapters' codes section after section

        // As text "10" precedes "7" because the character 1 sorts before 7, so the grade-10 math
        // section comes first although 10 > 7.
        QTest::newRow("grade compared as text")
            << QList<ChapterItem>{chapter("a", "math", 7), chapter("b", "math", 10),
                                  chapter("c", "physics", 8)}
            << QStringList{"数学 · 10 年级", "数学 · 7 年级", "物理 · 8 年级"} << QStringList{"b", "a", "c"};
        // Chinese labels sort by their characters' code points, not by the subject codes behind
        // them, so the chemistry chapter e leads and the chinese chapter a ends last.
        QTest::newRow("built-in labels in code point order")
            << QList<ChapterItem>{chapter("a", "chinese", 7), chapter("b", "english", 7),
                                  chapter("c", "physics", 7), chapter("d", "math", 7),
                                  chapter("e", "chemistry", 7)}
            << QStringList{"化学 · 7 年级", "数学 · 7 年级", "物理 · 7 年级", "英语 · 7 年级",
                           "语文 · 7 年级"}
            << QStringList{"e", "d", "c", "b", "a"};
        // ASCII letters sort before the Chinese labels and upper case before lower case; "Math" is
        // not relabelled, so it forms a section of its own apart from math's.
        QTest::newRow("latin codes first")
            << QList<ChapterItem>{chapter("a", "math", 7), chapter("b", "Math", 7),
                                  chapter("c", "biology", 9)}
            << QStringList{"Math · 7 年级", "biology · 9 年级", "数学 · 7 年级"}
            << QStringList{"b", "c", "a"};
        // Sorting moves whole sections only: inside the grade-7 section z stays before x, just as
        // the server sent them, although x < z.
        QTest::newRow("server order within a section")
            << QList<ChapterItem>{chapter("z", "math", 7), chapter("y", "math", 8), chapter("x", "math", 7)}
            << QStringList{"数学 · 7 年级", "数学 · 8 年级"} << QStringList{"z", "x", "y"};
        // UTF-16 order would put the astral character (a surrogate pair) before U+FF4D.
        QTest::newRow("code points beyond the BMP")
            << QList<ChapterItem>{chapter("a", QStringLiteral("\U0001D40C"), 7),
                                  chapter("b", QStringLiteral("ｍ"), 7)}
            << QStringList{QStringLiteral("ｍ · 7 年级"), QStringLiteral("\U0001D40C · 7 年级")}
            << QStringList{"b", "a"};
        // No chapters gives no titles and no rows, whether computed statically or through a load.
        QTest::newRow("none") << QList<ChapterItem>{} << QStringList{} << QStringList{};
    }
    void grouping() {
        QFETCH(QList<ChapterItem>, chapters);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, codes);

        // groupTitles is a static computation; the same list must come out of an actual load
        // through the row model, which the rest of the test checks.
        QCOMPARE(ChapterPickerViewModel::groupTitles(chapters), titles);

        Fixture f;
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(chapters)));
        Await::result(f.picker.loadChapters());
        QCOMPARE(sectionTitles(f.picker), titles);
        QStringList shown;
        QString section;
        // Reads the rows through the model's get(i) maps, the view's access path, rather than
        // through rows(), so the role names code, section, startsSection and subtitle are checked
        // as well.
        for (int i = 0; i < f.picker.rowModel()->count(); ++i) {
            const QVariantMap row = f.picker.rowModel()->get(i);
            shown.append(row.value("code").toString());
            // A section's title heads its first row; every row's second line is its section's title.
            QCOMPARE(row.value("startsSection").toBool(), row.value("section").toString() != section);
            section = row.value("section").toString();
            QCOMPARE(row.value("subtitle").toString(), section);
        }
        QCOMPARE(shown, codes);
    }

    // --- loading

    void startsLoadingSoTheEmptyTextNeverFlashes() {
        // A picker counts as loading from construction, before any request, so the view's first
        // frame shows the spinner instead of the empty-catalogue text.
        ChapterPickerViewModel picker;
        QVERIFY(picker.loading());
        QVERIFY(picker.showsSpinner());
        QVERIFY(!picker.showsEmptyText());
        QVERIFY(!picker.hasChapters());
    }

    // A reload that renames one chapter and adds one to a new section signals just that: one row changed,
    // one row in, nothing reset.
    void aReloadSignalsOnlyTheRowsThatChanged() {
        Fixture f;
        QList<ChapterItem> renamed = sample;
        renamed[1].name = QStringLiteral("整式");
        renamed.append(chapter("c9-1", "chemistry", 9, "走进化学"));
        // The first load gets sample, the second load gets the renamed list with a chemistry
        // chapter added.
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(sample)));
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(renamed)));
        Await::result(f.picker.loadChapters());
        // The spies attach after the first load, so they see only what the second load signals.
        ListModelBase *model = f.picker.rowModel();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        // The second load compares the new rows against the shown ones and emits fine-grained
        // signals instead of resetting the model.
        Await::result(f.picker.loadChapters());
        QCOMPARE(changed.count(), 1);
        // The chemistry section is inserted at row 0, pushing the renamed m7-2 from row 1 to row
        // 2, and dataChanged names that new row.
        QCOMPARE(changed[0].at(0).toModelIndex().row(), 2); // "化学 · 9 年级" sorts first
        QCOMPARE(inserted.count(), 1);
        // rowsInserted carries (parent, first, last), so argument 1 is the first inserted row.
        QCOMPARE(inserted[0].at(1).toInt(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model->get(2).value("name").toString(), QStringLiteral("整式"));
    }

    void aLoadShowsTheChapters() {
        Fixture f;
        // The 20 ms delay keeps the answer pending, so the spinner can be checked between the call
        // and the result.
        f.transport().on("GET", chaptersPath,
                         FakeTransport::Reply::json(200, chaptersBody(sample)).after(20));
        QSignalSpy loading(&f.picker, &ChapterPickerViewModel::loadingChanged);
        auto task = f.picker.loadChapters();
        QVERIFY(f.picker.showsSpinner());
        Await::result(task);
        QCOMPARE(f.picker.chapters(), sample);
        QVERIFY(!f.picker.loading());
        QVERIFY(!f.picker.showsSpinner());
        QVERIFY(!f.picker.showsEmptyText());
        // Only one change, true to false at the end, since the picker was already loading before
        // the call.
        QCOMPARE(loading.count(), 1); // already loading from the start
        QCOMPARE(sectionTitles(f.picker), (QStringList{"数学 · 7 年级", "物理 · 8 年级"}));
        // A read of the catalogue: no body, no content type, the learner's token.
        const HttpRequest request = f.transport().requests.last();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(!request.hasHeader("Content-Type"));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer at"));
    }

    void anEmptyCatalogueSaysSo() {
        Fixture f;
        // A successful answer with no items: the empty text shows, and no failure does.
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, R"({"items":[]})"));
        Await::result(f.picker.loadChapters());
        QVERIFY(!f.picker.showsSpinner());
        QVERIFY(f.picker.showsEmptyText());
        QCOMPARE(f.picker.emptyText(), QStringLiteral("暂时没有可学的章节"));
        QVERIFY(f.picker.rows().isEmpty());
    }

    // A failure takes the empty-list text's place (never "暂时没有可学的章节"); "重新加载" with a working
    // server then shows the sections and no failure.
    void aFailureIsShownOnlyWhileNothingIsListed_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<QString>("message");
        // With an empty body there is no server message, so the text falls back to one that
        // carries the status, 502 here.
        QTest::newRow("502 without a body") << FakeTransport::Reply::json(502, "") << "请求失败（502）";
        QTest::newRow("server message")
            << FakeTransport::Reply::json(500, R"({"message":"目录维护中"})") << "目录维护中";
        QTest::newRow("wrong shape") << FakeTransport::Reply::json(200, R"({"items":[{"code":1}]})")
                                     << "响应格式不正确";
        QTest::newRow("no connection")
            << FakeTransport::Reply::error(TransportError::Kind::NoConnection)
            << TransportError::fromKind(TransportError::Kind::NoConnection).message();
    }
    void aFailureIsShownOnlyWhileNothingIsListed() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(QString, message);

        Fixture f;
        f.transport().on("GET", chaptersPath, reply);
        // This second reply serves the reload issued after the failure.
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(sample)));
        Await::result(f.picker.loadChapters());
        QVERIFY(!f.picker.showsEmptyText());
        QCOMPARE(f.picker.error(), message);

        f.picker.reload();
        // reload drops the old failure as soon as it starts, so the view shows the spinner rather
        // than the stale message while the request runs.
        QVERIFY(!f.picker.hasError()); // the spinner while it runs, not the old failure
        QTRY_VERIFY(!f.picker.loading());
        QVERIFY(!f.picker.hasError());
        QCOMPARE(f.picker.chapters(), sample);
        QVERIFY(!f.picker.showsEmptyText());
    }

    // Unlike a first load, a refresh over a listed catalogue that fails keeps the chapters and
    // raises no failure, so chaptersChanged stays silent.
    void aFailedRefreshKeepsTheListAndShowsNothing() {
        Fixture f;
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(sample)));
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(503, ""));
        Await::result(f.picker.loadChapters());
        QSignalSpy chaptersChanged(&f.picker, &ChapterPickerViewModel::chaptersChanged);
        QSignalSpy refreshing(&f.picker, &ChapterPickerViewModel::refreshingChanged);
        Await::result(f.picker.runRefresh());
        QCOMPARE(f.picker.chapters(), sample);
        QCOMPARE(chaptersChanged.count(), 0);
        QVERIFY(!f.picker.showsEmptyText());
        QVERIFY(!f.picker.hasError());
        // refreshingChanged fires twice: once when the refresh starts and once when it ends after
        // the 503.
        QCOMPARE(refreshing.count(), 2);
        QVERIFY(!f.picker.refreshing());
    }

    // Leaving the screen drops the load under way: its answer, and its failure, change nothing.
    void aLoadDroppedOnLeavingChangesNothing_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        // The 30 ms delay lets disappear run before the reply arrives, for both the success and
        // the failure row.
        QTest::newRow("answer") << FakeTransport::Reply::json(200, chaptersBody(sample)).after(30);
        QTest::newRow("failure") << FakeTransport::Reply::json(500, R"({"message":"x"})").after(30);
    }
    void aLoadDroppedOnLeavingChangesNothing() {
        QFETCH(FakeTransport::Reply, reply);
        Fixture f;
        f.transport().on("GET", chaptersPath, reply);
        // runRefresh marks the picker refreshing before any answer comes back.
        auto task = f.picker.runRefresh();
        QVERIFY(f.picker.refreshing());
        // disappear clears loading and refreshing at once, without waiting for the pending
        // request.
        f.picker.disappear();
        QVERIFY(!f.picker.loading());
        QVERIFY(!f.picker.refreshing());
        // The spies are created after disappear, so they count only what the late answer itself
        // does.
        QSignalSpy chaptersChanged(&f.picker, &ChapterPickerViewModel::chaptersChanged);
        QSignalSpy errorChanged(&f.picker, &ChapterPickerViewModel::errorChanged);
        Await::result(task);
        QCOMPARE(chaptersChanged.count(), 0);
        QCOMPARE(errorChanged.count(), 0);
        QVERIFY(!f.picker.loading());
        QVERIFY(!f.picker.refreshing());
    }

    // A picker destroyed while its refresh runs is left alone by the answer or the failure.
    void aPickerGoneMidLoadIsLeftAlone_data() { aLoadDroppedOnLeavingChangesNothing_data(); }
    void aPickerGoneMidLoadIsLeftAlone() {
        QFETCH(FakeTransport::Reply, reply);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("at"));
        // Held in a unique_ptr so it can be destroyed while its refresh is still pending.
        auto picker = std::make_unique<ChapterPickerViewModel>();
        picker->setSession(&session);
        platform.transport->on("GET", chaptersPath, reply);
        auto task = picker->runRefresh();
        picker.reset();
        // The task still completes after the picker is gone; awaiting it must not reach into the
        // destroyed picker.
        Await::result(task);
        // The refresh did reach the server exactly once; only its result is ignored.
        QCOMPARE(platform.transport->count(chaptersPath), 1);
    }

    // A cancelled request is no failure.
    void aCancelledLoadShowsNoMessage() {
        Fixture f;
        // A cancelled transport error leaves no message and ends the load, so the empty-catalogue
        // text shows as for an empty answer.
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::error(TransportError::Kind::Cancelled));
        Await::result(f.picker.loadChapters());
        QVERIFY(!f.picker.hasError());
        QVERIFY(!f.picker.loading());
        QCOMPARE(f.picker.emptyText(), QStringLiteral("暂时没有可学的章节"));
    }

    // Overlapping loads each apply their own result when they end; the later answer stays.
    void overlappingLoadsApplyInTheOrderTheyEnd() {
        Fixture f;
        const QList<ChapterItem> older{chapter("old", "math", 7)};
        // Queued first, so the loadChapters call made first takes this 60 ms reply, while the
        // refresh gets the 10 ms one with sample.
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(older)).after(60));
        f.transport().on("GET", chaptersPath,
                         FakeTransport::Reply::json(200, chaptersBody(sample)).after(10));
        auto slow = f.picker.loadChapters();
        auto fast = f.picker.runRefresh();
        Await::result(fast);
        QCOMPARE(f.picker.chapters(), sample);
        // The refresh ending does not clear loading, which tracks the still-pending first load on
        // its own.
        QVERIFY(f.picker.loading()); // the older one is still under way
        Await::result(slow);
        // The slow answer arrives last and replaces the fresher list, because results apply in the
        // order they end rather than the order they began.
        QCOMPARE(f.picker.chapters(), older);
        QVERIFY(!f.picker.loading());
    }

    void tappingARowHandsItsCodeOnOnce() {
        Fixture f;
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, chaptersBody(sample)));
        Await::result(f.picker.loadChapters());
        // Counting the requests before the tap shows that picking sends nothing to the server.
        const int requests = f.transport().requests.size();
        QSignalSpy picked(&f.picker, &ChapterPickerViewModel::picked);
        QSignalSpy anything(&f.picker, &ChapterPickerViewModel::stateChanged);
        f.picker.pick(QStringLiteral("m7-2"));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), QStringLiteral("m7-2"));
        // Picking only emits picked; it changes no state, so stateChanged stays silent.
        QCOMPARE(anything.count(), 0);
        QCOMPARE(f.transport().requests.size(), requests);
    }

    // The topic box's failure is the page's failure, seen only while no chapters are listed.
    void aTopicFailureSharesThePagesMessage() {
        Fixture f;
        // An empty catalogue is loaded first, so the page has nothing listed and the topic failure
        // has a place to show.
        f.transport().on("GET", chaptersPath, FakeTransport::Reply::json(200, R"({"items":[]})"));
        f.transport().on("POST", QStringLiteral("/api/v1/learning-paths/topic-preview"),
                         FakeTransport::Reply::json(500, R"({"message":"解析服务不可用"})"));
        Await::result(f.picker.loadChapters());
        // Resolving a topic POSTs the typed text to the topic-preview route, which answers 500
        // with a message here.
        f.picker.topicBox()->setTopicText(QStringLiteral("分数"));
        Await::result(f.picker.topicBox()->resolveTopic());
        // The topic box's failure surfaces as the picker's own error, in place of the
        // empty-catalogue text.
        QCOMPARE(f.picker.error(), QStringLiteral("解析服务不可用"));
        QVERIFY(!f.picker.showsEmptyText());
    }

    void aConfirmedTopicGoesToTheHost() {
        Fixture f;
        f.transport().on(
            "POST", QStringLiteral("/api/v1/learning-paths/topic-preview"),
            // One candidate: chapter c1 with the single point k1.
            FakeTransport::Reply::json(200, Fixtures::json("learning/topic-one-candidate.json")));
        f.picker.topicBox()->setTopicText(QStringLiteral("绝对值"));
        Await::result(f.picker.topicBox()->resolveTopic());
        QSignalSpy topic(&f.picker, &ChapterPickerViewModel::topicPicked);
        // Confirming candidate 0 emits topicPicked synchronously, carrying the whole
        // TopicCandidate, whose id joins the chapter and the point the fixture names.
        f.picker.topicBox()->confirm(0);
        QCOMPARE(topic.count(), 1);
        QCOMPARE(topic.first().first().value<TopicCandidate>().id(), QStringLiteral("c1:k1"));
    }
};

QTEST_GUILESS_MAIN(TestChapterPicker)
#include "tst_chapterpicker.moc"
