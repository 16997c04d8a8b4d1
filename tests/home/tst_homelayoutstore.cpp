/*
 * Runs HomeLayoutStore against a scripted fake transport and checks both its resulting state and
 * the overrides bodies it sent. In the table-driven `machine` test, a TestPlatform is given each
 * scripted answer, and steps are applied to a store bound to an AppSession. Afterwards `stateOf`
 * flattens the store into one line and `putBody` turns each PUT to the overrides path into a short
 * line, and both are compared with the row. The other slots check that `busy` spans a save, that a
 * store destroyed mid-request is left alone, how repeated card ids behave, the faces of
 * HomeCardRow, greetings, HomeCards::placeRows, the companion header, and the column count and
 * fallback layout.
 */
#include "AppSession.h"
#include "Await.h"
#include "CompanionHeaderViewModel.h"
#include "HomeLayoutStore.h"
#include "RobotStore.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

// The store as one state machine: each row scripts the server's answers, runs a few steps and compares the
// whole state afterwards, and the bodies of the overrides it sent.
//
// Answers, one per string, in the order the store will ask: "GET ok 3 a:L,b:M,c:M" (a layout of revision 3
// with those cards), "PUT 409", "GET 500", "GET fail" (no connection), "GET html" (a failed status without
// an error body), any of them with "@<ms>" to answer late.
// Steps: load, save, restore (each awaited; with "&" started and left running), wait (until everything
// started has ended), drop (the page went off screen), edit, cancel, dismiss, toggle <id>, hide <offsets>,
// move <offsets>><destination>, step <offset>><rows> (a card moved by rows, as a drag or a key does), unhide
// <id>.
namespace {

// Builds the compact JSON answer for a layout GET or PUT from "id:size" pairs. Every card gets
// type Inbox and a title equal to its upper-cased id, so "a:L,b:M" gives two cards, "a" of size L
// titled "A" and "b" of size M titled "B". Empty text gives an empty grid because of
// SkipEmptyParts.
QByteArray layoutBody(qint64 revision, const QString &cards) {
    QJsonArray grid;
    for (const QString &card : cards.split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = card.split(':');
        grid.append(QJsonObject{{"id", parts[0]},
                                {"type", "Inbox"},
                                {"size", parts[1]},
                                {"props", QJsonObject{{"title", parts[0].toUpper()}}}});
    }
    // The layout always carries a CompanionHeader companion next to the grid, so only the grid
    // differs between answers.
    const QJsonObject content{{"companion", QJsonObject{{"type", "CompanionHeader"}}}, {"grid", grid}};
    // Source "server" is what `stateOf` prints after the revision, for example "r3 server".
    const QJsonObject layout{{"schemaVersion", "1.1"},
                             {"layoutId", "home"},
                             {"revision", revision},
                             {"source", "server"},
                             {"slots", content}};
    return QJsonDocument(QJsonObject{{"layout", layout}}).toJson(QJsonDocument::Compact);
}

// Turns one answer string into a fake reply. For "GET ok 4 x:M @50" the delay becomes 50, and
// words left as GET, ok, 4, x:M give a 200 with layoutBody(4, "x:M"). Any kind not matched here,
// such as "fail", gives a NoConnection transport error.
FakeTransport::Reply reply(const QString &spec) {
    QStringList words = spec.split(' ');
    int delay = 0;
    // Only the last word can carry the delay, so "@<ms>" must come at the end of the spec.
    if (words.last().startsWith('@'))
        delay = words.takeLast().mid(1).toInt();
    // The method word (words[0]) is not read here; the caller uses it to pick the path.
    const QString kind = words[1];
    FakeTransport::Reply answer;
    if (kind == "ok")
        answer = FakeTransport::Reply::json(200, layoutBody(words[2].toLongLong(), words.value(3)));
    else if (kind == "409")
        answer =
            FakeTransport::Reply::json(409, R"({"code":"revision_conflict","message":"布局已在别处更新"})");
    else if (kind == "500")
        answer = FakeTransport::Reply::json(500, R"({"message":"服务暂时不可用"})");
    else if (kind == "html")
        answer = FakeTransport::Reply::json(502, "<html></html>");
    else
        answer = FakeTransport::Reply::error(TransportError::Kind::NoConnection);
    // Without an "@" suffix the delay stays 0.
    return answer.after(delay);
}

// Uses the same "id:size" comma format as layoutBody, so expected states read back as the rows
// wrote the answers. An empty list gives an empty string, as in "hid=".
QString cardsText(const QList<HomeGridCard> &cards) {
    QStringList parts;
    for (const HomeGridCard &card : cards)
        parts.append(card.id + ':' + card.size);
    return parts.join(',');
}

// Flattens the store into seven fields joined by " | ". The layout field is "r<revision> <source>"
// (with "-" for no source) or "none". The busy field puts loading and busy side by side, so
// "busy=10" would mean loading without busy. A message shows only while alertVisible() is true, so
// a dismissed message prints "-".
QString stateOf(const HomeLayoutStore &store) {
    QStringList sizes;
    for (auto it = store.draftSizes().begin(); it != store.draftSizes().end(); ++it)
        sizes.append(it.key() + ':' + it.value());
    const auto &layout = store.layout();
    return QStringList{
        layout ? QStringLiteral("r%1 %2").arg(layout->revision).arg(layout->source.value_or("-"))
               : QStringLiteral("none"),
        QStringLiteral("grid=") + (layout ? cardsText(layout->layoutSlots.grid) : QString()),
        QStringLiteral("fb=%1 edit=%2 busy=%3%4")
            .arg(store.usedFallback())
            .arg(store.editing())
            .arg(store.loading())
            .arg(store.busy()),
        QStringLiteral("msg=") + (store.alertVisible() ? store.message() : QStringLiteral("-")),
        QStringLiteral("vis=") + cardsText(store.draftVisible()),
        QStringLiteral("hid=") + cardsText(store.draftHidden()),
        QStringLiteral("sizes=") + sizes.join(',')}
        .join(" | ");
}

// Parses "3,1" into [3, 1], keeping the order written. Empty text gives an empty list.
QList<int> offsets(const QString &text) {
    QList<int> list;
    for (const QString &part : text.split(',', Qt::SkipEmptyParts))
        list.append(part.toInt());
    return list;
}

// Reduces a PUT body to "r<revision> order=<ids> hidden=<ids> sizes=<id:size>". Missing keys and
// empty arrays both print as nothing, which is how the empty overrides of a restore read as "r3
// order= hidden= sizes=". The sizes come in QJsonObject key order.
QString putBody(const HttpRequest &request) {
    const QJsonObject json = QJsonDocument::fromJson(request.body).object();
    const QJsonObject overrides = json["overrides"].toObject();
    QStringList sizes;
    const QJsonObject sizeMap = overrides["sizes"].toObject();
    for (auto it = sizeMap.begin(); it != sizeMap.end(); ++it)
        sizes.append(it.key() + ':' + it.value().toString());
    const auto ids = [](const QJsonValue &value) {
        QStringList list;
        for (const QJsonValue &id : value.toArray())
            list.append(id.toString());
        return list.join(',');
    };
    return QStringLiteral("r%1 order=%2 hidden=%3 sizes=%4")
        .arg(json["revision"].toInteger())
        .arg(ids(overrides["order"]), ids(overrides["hidden"]), sizes.join(','));
}

// The most common answer: revision 3 with card a at L and cards b and c at M.
const QString ok3 = QStringLiteral("GET ok 3 a:L,b:M,c:M");
// What a clean load of ok3 leaves: not editing, no message, and drafts that mirror the server
// grid.
const QString state3 = QStringLiteral("r3 server | grid=a:L,b:M,c:M | fb=0 edit=0 busy=00 | msg=- | "
                                      "vis=a:L,b:M,c:M | hid= | sizes=a:L,b:M,c:M");
// What a failed load with no prior success leaves: revision 0 from the built-in fallback with its
// two L cards, fb=1, the fallback notice shown and no draft sizes.
const QString fallback = QStringLiteral("r0 fallback | grid=c_inbox:L,c_today:L | fb=1 edit=0 busy=00 | "
                                        "msg=首页配置暂不可用 | vis=c_inbox:L,c_today:L | hid= | sizes=");

} // namespace

// Qt Test case class; each private slot is one test, and a slot's "_data" companion supplies its
// rows.
class TestHomeLayoutStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns: the scripted answers, the steps, the expected `stateOf` line and the expected
    // `putBody` lines in the order sent.
    void machine_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("sent"); // the overrides bodies, in order

        // `sent` defaults to empty, so a row that lists no bodies asserts that no PUT reached the
        // overrides path.
        const auto row = [](const char *name, QStringList answers, QStringList steps, QString state,
                            QStringList sent = {}) {
            QTest::newRow(name) << answers << steps << state << sent;
        };

        // No answers and no steps: the state of a freshly bound store.
        row("before any load", {}, {}, "none | grid= | fb=0 edit=0 busy=00 | msg=- | vis= | hid= | sizes=");
        row("load ok", {ok3}, {"load"}, state3);
        // A dropped connection, a 500 with a message body and a 502 with an HTML body all end in
        // the same fallback state; the 500's own message is not the one shown.
        for (const char *failure : {"GET fail", "GET 500", "GET html"})
            row(qPrintable(QStringLiteral("load falls back: %1").arg(failure)), {failure}, {"load"},
                fallback);
        // The dismiss clears the fallback notice so that the refusal is the message shown, and
        // edit stays 0.
        row("editing the fallback is refused", {"GET fail"}, {"load", "dismiss", "edit"},
            QString(fallback).replace("首页配置暂不可用", "离线默认布局不能保存，请先恢复网络"));
        // Restore needs a server layout; on the fallback it only sets the refusal message and
        // sends no PUT.
        row("restore on the fallback is refused", {"GET fail"}, {"load", "restore"},
            QString(fallback).replace("首页配置暂不可用", "无法恢复：请先成功拉取服务端布局"));
        // With no layout at all, restore is refused with the same message as on the fallback.
        row("restore before any layout is refused", {}, {"restore"},
            "none | grid= | fb=0 edit=0 busy=00 | msg=无法恢复：请先成功拉取服务端布局 | vis= | hid= | "
            "sizes=");
        // Unlike restore, save with no layout sends nothing and sets no message.
        row("save before any layout sends nothing", {}, {"save"},
            "none | grid= | fb=0 edit=0 busy=00 | msg=- | vis= | hid= | sizes=");
        // A successful load after a failure replaces the fallback completely, message and fb flag
        // included.
        row("a later good load leaves the fallback", {"GET fail", ok3}, {"load", "load"}, state3);
        // The second failure finds the store already on the fallback, so the dismissed notice
        // stays hidden.
        row("a failure is told once, not at each load", {"GET fail", "GET 500"}, {"load", "dismiss", "load"},
            QString(fallback).replace("msg=首页配置暂不可用", "msg=-"));
        // Fail, success, fail: the intervening success lets the third load's failure raise the
        // notice again.
        row("a failure after a success is told again", {"GET fail", ok3, "GET fail"},
            {"load", "dismiss", "load", "load"}, fallback);

        // Editor gestures.
        row("toggle: L to M, M to L, missing id ignored", {ok3},
            {"load", "edit", "toggle a", "toggle b", "toggle x"},
            "r3 server | grid=a:L,b:M,c:M | fb=0 edit=1 busy=00 | msg=- | vis=a:M,b:L,c:M | hid= | "
            "sizes=a:M,b:L,c:M");
        // Both S and XL toggle to L. The grid keeps the server's sizes because toggling touches
        // only the drafts.
        row("toggle: S and XL become L", {"GET ok 3 a:S,b:XL"}, {"load", "edit", "toggle a", "toggle b"},
            "r3 server | grid=a:S,b:XL | fb=0 edit=1 busy=00 | msg=- | vis=a:L,b:L | hid= | sizes=a:L,b:L");
        // Offsets index the visible list as it was before hiding. "3,1" on a,b,c,d hides b and d,
        // listed in that order.
        row("hide offsets are taken in ascending order", {"GET ok 3 a:L,b:M,c:M,d:M"},
            {"load", "edit", "hide 3,1"},
            "r3 server | grid=a:L,b:M,c:M,d:M | fb=0 edit=1 busy=00 | msg=- | vis=a:L,c:M | hid=b:M,d:M | "
            "sizes=a:L,b:M,c:M,d:M");
        // After all three are hidden, unhiding b puts it back in the visible list. The unknown id
        // x changes nothing, and the hidden list keeps a before c.
        row("hide everything, then unhide appends", {ok3},
            {"load", "edit", "hide 0,1,2", "unhide b", "unhide x"},
            "r3 server | grid=a:L,b:M,c:M | fb=0 edit=1 busy=00 | msg=- | vis=b:M | hid=a:L,c:M | "
            "sizes=a:L,b:M,c:M");
        // Moving c to destination 0 puts it before a, giving c,a,b.
        row("move one card to the front", {ok3}, {"load", "edit", "move 2>0"},
            "r3 server | grid=a:L,b:M,c:M | fb=0 edit=1 busy=00 | msg=- | vis=c:M,a:L,b:M | hid= | "
            "sizes=a:L,b:M,c:M");
        // Destination 4 is past the last offset on four cards, so a and c go to the end in their
        // original order: b,d,a,c.
        row("move two cards to the end", {"GET ok 3 a:L,b:M,c:M,d:M"}, {"load", "edit", "move 0,2>4"},
            "r3 server | grid=a:L,b:M,c:M,d:M | fb=0 edit=1 busy=00 | msg=- | vis=b:M,d:M,a:L,c:M | hid= | "
            "sizes=a:L,b:M,c:M,d:M");
        // The destination counts in the list before removal: moving a to 2 lands it before c, so
        // a,b,c becomes b,a,c.
        row("move down past a neighbour", {ok3}, {"load", "edit", "move 0>2"},
            "r3 server | grid=a:L,b:M,c:M | fb=0 edit=1 busy=00 | msg=- | vis=b:M,a:L,c:M | hid= | "
            "sizes=a:L,b:M,c:M");
        // Trace on a,b,c,d: step 0>1 gives b,a,c,d; 3>-2 gives b,d,a,c; 0>-1 leaves b at the top;
        // 2>9 puts a last, giving b,d,c,a; 3>1 leaves the last card where it is; the out-of-range
        // offset 7 changes nothing.
        row("a step down, up and past either end", {"GET ok 3 a:L,b:M,c:M,d:M"},
            {"load", "edit", "step 0>1", "step 3>-2", "step 0>-1", "step 2>9", "step 3>1", "step 7>-1"},
            "r3 server | grid=a:L,b:M,c:M,d:M | fb=0 edit=1 busy=00 | msg=- | vis=b:M,d:M,c:M,a:L | hid= | "
            "sizes=a:L,b:M,c:M,d:M");
        // Cancel drops the hide, the toggle and the move together and closes the editor, which
        // brings back exactly state3.
        row("cancel restores the server's order", {ok3},
            {"load", "edit", "hide 0", "toggle b", "move 1>0", "cancel"}, state3);

        // Save and restore.
        row("save sends order, hidden and the L/M/S sizes", {"GET ok 3 a:L,b:XL,c:M", "PUT ok 4 b:XL,c:L"},
            {"load", "edit", "hide 0", "toggle c", "save"},
            "r4 server | grid=b:XL,c:L | fb=0 edit=0 busy=00 | msg=- | vis=b:XL,c:L | hid= | sizes=b:XL,c:L",
            {"r3 order=b,c hidden=a sizes=c:L"});
        // The 409 makes the store reload, taking revision 5, and close the editor. Only one PUT is
        // sent. Its sizes leave out the hidden card a, just as the hidden b is absent from the
        // sizes in the failed-save row below.
        row("save conflict reloads and closes the editor", {ok3, "PUT 409", "GET ok 5 c:M"},
            {"load", "edit", "hide 0", "save"},
            "r5 server | grid=c:M | fb=0 edit=0 busy=00 | msg=- | vis=c:M | hid= | sizes=c:M",
            {"r3 order=b,c hidden=a sizes=b:M,c:M"});
        // A conflict whose reload then fails ends on the fallback with the editor closed, after
        // the unchanged drafts were sent once.
        row("save conflict with a failing reload", {ok3, "PUT 409", "GET fail"}, {"load", "edit", "save"},
            fallback, {"r3 order=a,b,c hidden= sizes=a:L,b:M,c:M"});
        // A failed save keeps editing, the drafts and revision 3, and shows the server's message
        // from the 500 body.
        row("save failure keeps the editor and drafts", {ok3, "PUT 500"}, {"load", "edit", "hide 1", "save"},
            "r3 server | grid=a:L,b:M,c:M | fb=0 edit=1 busy=00 | msg=服务暂时不可用 | vis=a:L,c:M | hid=b:M "
            "| "
            "sizes=a:L,b:M,c:M",
            {"r3 order=a,c hidden=b sizes=a:L,c:M"});
        // Restore sends empty overrides even though a hide is pending. It then adopts the revision
        // 4 layout from the answer and leaves the editor, so the state is state3 with r4.
        row("restore sends empty overrides, ignoring the drafts", {ok3, "PUT ok 4 a:L,b:M,c:M"},
            {"load", "edit", "hide 0", "restore"}, QString(state3).replace("r3", "r4"),
            {"r3 order= hidden= sizes="});
        // A rejected restore keeps the layout and shows the message from the 409 body.
        row("restore failure keeps everything", {ok3, "PUT 409"}, {"load", "restore"},
            QString(state3).replace("msg=-", "msg=布局已在别处更新"), {"r3 order= hidden= sizes="});
        // A load during editing rebuilds the drafts from the new grid but leaves edit at 1.
        row("a load while editing replaces the drafts", {ok3, "GET ok 4 a:L,b:M"},
            {"load", "edit", "hide 0", "load"},
            "r4 server | grid=a:L,b:M | fb=0 edit=1 busy=00 | msg=- | vis=a:L,b:M | hid= | sizes=a:L,b:M");

        // The four faults.
        row("a dropped load changes nothing", {ok3, "GET ok 4 x:M @50"}, {"load", "load&", "drop", "wait"},
            state3);
        // The late failure of a dropped load neither falls back nor sets a message.
        row("a dropped load that fails does not fall back", {ok3, "GET fail @50"},
            {"load", "load&", "drop", "wait"}, state3);
        // The first load fails after 80 ms, while the second succeeds at once. The stale failure
        // must not undo the newer success.
        row("a superseded load's failure does not fall back", {"GET fail @80", ok3},
            {"load&", "load&", "wait"}, state3);
        // The older revision 2 arrives after revision 3 and is ignored, so the last load started
        // decides the state.
        row("only the newest load writes", {"GET ok 2 x:M @80", ok3}, {"load&", "load&", "wait"}, state3);
        // A load during editing that fails switches to the fallback while edit stays 1. Save is
        // then refused with its message, and no PUT is sent.
        row("save is refused on the fallback", {ok3, "GET fail"}, {"load", "edit", "load", "dismiss", "save"},
            "r0 fallback | grid=c_inbox:L,c_today:L | fb=1 edit=1 busy=00 | "
            "msg=离线默认布局不能保存，请先恢复网络 | "
            "vis=c_inbox:L,c_today:L | hid= | sizes=");
        // The load started before the save is answered only after the save's revision 4, and is
        // dropped. Nothing was edited, so the body carries the full order and sizes.
        row("a load older than a save is dropped", {ok3, "GET ok 3 a:L,b:M,c:M @80", "PUT ok 4 c:L"},
            {"load", "edit", "load&", "save", "wait"},
            "r4 server | grid=c:L | fb=0 edit=0 busy=00 | msg=- | vis=c:L | hid= | sizes=c:L",
            {"r3 order=a,b,c hidden= sizes=a:L,b:M,c:M"});
        // A load started before the restore fails late; it is dropped instead of falling back over
        // the restored revision 4.
        row("a load older than a restore is dropped", {ok3, "GET fail @80", "PUT ok 4 a:L"},
            {"load", "load&", "restore", "wait"},
            "r4 server | grid=a:L | fb=0 edit=0 busy=00 | msg=- | vis=a:L | hid= | sizes=a:L",
            {"r3 order= hidden= sizes="});
    }

    // Runs one row. Answers are registered before the store exists, and steps run one after
    // another; load, save and restore are awaited unless started in the background.
    void machine() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, steps);
        QFETCH(QString, state);
        QFETCH(QStringList, sent);

        TestPlatform platform;
        // Any answer that does not start with GET is registered as the PUT on the overrides path.
        for (const QString &answer : std::as_const(answers)) {
            const bool get = answer.startsWith("GET");
            platform.transport->on(get ? "GET" : "PUT",
                                   get ? "/api/v1/layouts/home" : "/api/v1/layouts/home/overrides",
                                   reply(answer));
        }
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        HomeLayoutStore store;
        store.setSession(&session);

        // Background tasks are kept here so that a later "wait" step can await them in the order
        // they started.
        std::vector<QCoro::Task<>> running;
        for (const QString &step : std::as_const(steps)) {
            // For "move 0,2>4" the verb is "move" and the argument is "0,2>4". A trailing "&" such
            // as "load&" marks background and is chopped off to get the operation.
            const QString verb = step.section(' ', 0, 0);
            const QString arg = step.section(' ', 1);
            const bool background = verb.endsWith('&');
            const QString op = background ? verb.chopped(1) : verb;
            // Only load, save and restore produce a task; the other steps act synchronously on the
            // store.
            std::optional<QCoro::Task<>> task;
            if (op == "load")
                task.emplace(store.load());
            else if (op == "save")
                task.emplace(store.save());
            else if (op == "restore")
                task.emplace(store.restoreRecommended());
            else if (op == "wait")
                for (QCoro::Task<> &t : running)
                    Await::result(t);
            else if (op == "drop")
                store.dropLoads();
            else if (op == "edit")
                store.beginEditing();
            else if (op == "cancel")
                store.cancelEditing();
            else if (op == "dismiss")
                store.dismissMessage();
            else if (op == "toggle")
                store.toggleSize(arg);
            else if (op == "hide")
                store.hideCards(offsets(arg));
            else if (op == "move")
                store.moveCards(offsets(arg.section('>', 0, 0)), arg.section('>', 1).toInt());
            else if (op == "step")
                store.moveCardBy(arg.section('>', 0, 0).toInt(), arg.section('>', 1).toInt());
            else if (op == "unhide")
                store.unhideCard(arg);
            else
                QFAIL(qPrintable("unknown step " + step));
            // A foreground task is awaited right away, so the next step sees its outcome.
            if (task && background)
                running.push_back(std::move(*task));
            else if (task)
                Await::result(*task);
        }

        // All background work has ended by this point in rows that end with "wait", so the state
        // is final.
        QCOMPARE(stateOf(store), state);
        QStringList bodies;
        // Bodies are collected in the order the transport recorded them on the overrides path.
        for (const HttpRequest &request : platform.transport->requestsTo("/api/v1/layouts/home/overrides"))
            bodies.append(putBody(request));
        QCOMPARE(bodies, sent);
        // The lists QML shows follow the drafts.
        QCOMPARE(store.draftVisibleModel()->count(), store.draftVisible().size());
        // This holds even when hiding or unhiding moved cards between the two lists.
        QCOMPARE(store.draftHiddenModel()->count(), store.draftHidden().size());
        // With no layout the grid model must be empty.
        QCOMPARE(store.grid()->count(), store.layout() ? store.layout()->layoutSlots.grid.size() : 0);
    }

    // While a save runs "保存" is disabled; `busy` ends with the save whatever its outcome, a conflict's
    // reload included.
    void savingSpansTheWrite_data() {
        // One column: the PUT answer, delayed by 30 ms so the save is still running when `busy` is
        // checked.
        QTest::addColumn<QString>("answer");
        // A plain failure ends the save without a reload.
        QTest::newRow("a failed save") << "PUT 500 @30";
        // The conflict starts the second, delayed GET, which must also fall inside `busy`.
        QTest::newRow("a conflict, and the reload it starts") << "PUT 409 @30";
    }
    // Two GETs are registered: ok3 for the first load, and revision 5 after 30 ms for a reload
    // after a conflict.
    void savingSpansTheWrite() {
        QFETCH(QString, answer);
        TestPlatform platform;
        platform.transport->on("GET", "/api/v1/layouts/home", reply(ok3));
        platform.transport->on("GET", "/api/v1/layouts/home", reply("GET ok 5 c:M @30"));
        platform.transport->on("PUT", "/api/v1/layouts/home/overrides", reply(answer));
        AppSession session;
        HomeLayoutStore store;
        store.setSession(&session);
        auto load = store.load();
        Await::result(load);
        store.beginEditing();
        // The spy starts after the first load and beginEditing, so it counts only the changes
        // caused by the save.
        QSignalSpy busy(&store, &HomeLayoutStore::busyChanged);
        // Becomes false if loading is ever seen true while busy is false; a conflict's reload must
        // run inside the save's busy period.
        bool heldWhileLoading = true;
        connect(&store, &HomeLayoutStore::loadingChanged, this,
                [&] { heldWhileLoading = heldWhileLoading && (!store.loading() || store.busy()); });
        auto save = store.save();
        // Busy is already true once save() returns its task, before anything is awaited.
        QVERIFY(store.busy());
        Await::result(save);
        QVERIFY(heldWhileLoading);
        QVERIFY(!store.busy());
        // Exactly one rise and one fall: the reload after a conflict does not toggle busy
        // separately.
        QCOMPARE(busy.count(), 2);
    }

    // A store destroyed while its load, save or restore runs is left alone by the answer; a conflict
    // answered after it is gone fetches nothing more.
    void storeGoneMidRequest_data() {
        // Rows pair the operation started with the answer it gets 30 ms later, after the store is
        // gone.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        QTest::newRow("load") << "load"
                              << "GET ok 4 a:L @30";
        QTest::newRow("save") << "save"
                              << "PUT ok 4 a:L @30";
        QTest::newRow("conflicting save") << "save"
                                          << "PUT 409 @30";
        QTest::newRow("failed restore") << "restore"
                                        << "PUT 500 @30";
    }
    // The store lives in a unique_ptr so that it can be destroyed while its request is in flight.
    void storeGoneMidRequest() {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        const QString layoutPath = QStringLiteral("/api/v1/layouts/home");
        const QString overridesPath = QStringLiteral("/api/v1/layouts/home/overrides");
        TestPlatform platform;
        // Answers the first, awaited load; the registration below supplies the answer under test.
        platform.transport->on("GET", layoutPath, reply(ok3));
        platform.transport->on(answer.startsWith("GET") ? "GET" : "PUT",
                               answer.startsWith("GET") ? layoutPath : overridesPath, reply(answer));
        AppSession session;
        auto store = std::make_unique<HomeLayoutStore>();
        store->setSession(&session);
        auto first = store->load();
        Await::result(first);
        store->beginEditing();
        // The edit session is open, so save has drafts to send.
        auto task = action == "load"   ? store->load()
                    : action == "save" ? store->save()
                                       : store->restoreRecommended();
        // Destroys the store before the delayed answer arrives.
        store.reset();
        // The task is still awaited to completion after the store is gone.
        Await::result(task);
        // A load makes two GETs and no PUT. A save or restore makes one PUT and no second GET, so
        // a 409 after destruction starts no reload.
        QCOMPARE(platform.transport->count(layoutPath), action == "load" ? 2 : 1);
        // Exactly one PUT for save, conflicting save and failed restore, and none for load.
        QCOMPARE(platform.transport->count(overridesPath), action == "load" ? 0 : 1);
    }

    // A repeated id neither stops the store nor loses a card: both rows show, the later size wins.
    void repeatedIdsKeepRunning() {
        // The layout holds card a twice, first as L and then as M, followed by b as S.
        TestPlatform platform;
        platform.transport->on("GET", "/api/v1/layouts/home", reply("GET ok 3 a:L,a:M,b:S"));
        AppSession session;
        HomeLayoutStore store;
        store.setSession(&session);
        auto load = store.load();
        Await::result(load);
        // Both a rows appear in the grid model.
        QCOMPARE(store.grid()->count(), 3);
        // The size map is keyed by id, so the later M overwrites the earlier L.
        QCOMPARE(store.draftSizes().value("a"), QStringLiteral("M"));
        store.beginEditing();
        // Offset 1 is the second a, the M one.
        store.hideCards({1});
        QCOMPARE(cardsText(store.draftVisible()), QStringLiteral("a:L,b:S"));
        // Unhiding by id brings back the hidden a:M at the end, next to the visible a:L.
        store.unhideCard("a");
        QCOMPARE(cardsText(store.draftVisible()), QStringLiteral("a:L,b:S,a:M"));
        // The model shows all three rows, both a rows included.
        QCOMPARE(store.draftVisibleModel()->count(), 3);
    }

    // Expected text is "face icon span minHeight". An empty icon leaves a double space, as in
    // "today  1 110".
    void rowsDescribeEachFace_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("expected"); // face icon span minHeight
        // In these rows L spans 2 with height 120 and M spans 1 with height 110.
        QTest::newRow("inbox L") << "Inbox"
                                 << "L"
                                 << "tile IconClock 2 120";
        QTest::newRow("quick QA M") << "QuickQA"
                                    << "M"
                                    << "tile IconHint 1 110";
        // For WrongBook the S size still spans two columns.
        QTest::newRow("wrong book S spans two") << "WrongBook"
                                                << "S"
                                                << "tile IconWrong 2 110";
        // For TodayTasks the XL size spans only one column.
        QTest::newRow("today XL spans one") << "TodayTasks"
                                            << "XL"
                                            << "today  1 110";
        QTest::newRow("tool dock") << "ToolDock"
                                   << "L"
                                   << "dock  2 120";
        // Type matching is exact: lower case, like the trailing blank below, gives the unknown
        // face with IconShield.
        QTest::newRow("lower-case inbox is unknown") << "inbox"
                                                     << "M"
                                                     << "unknown IconShield 1 110";
        QTest::newRow("trailing blank is unknown") << "Inbox "
                                                   << "M"
                                                   << "unknown IconShield 1 110";
    }
    void rowsDescribeEachFace() {
        QFETCH(QString, type);
        QFETCH(QString, size);
        QFETCH(QString, expected);
        // The card has id "c", the given type and size, and its last two optional members left
        // empty.
        const HomeCardRow row = HomeCardRow::from({"c", type, size, std::nullopt, std::nullopt});
        // The face and icon fill %1 and %2 in a single arg call; the span and minHeight follow.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(row.face, row.icon).arg(row.span).arg(row.minHeight),
                 expected);
        // With no props to give a title, the row falls back to the card type.
        QCOMPARE(row.title, type); // no props: the type is the title
    }

    // The column holds the greeting value; Undefined stands for no props object at all.
    void greeting_data() {
        QTest::addColumn<QJsonValue>("greeting"); // undefined: no props at all
        QTest::addColumn<QString>("expected");
        // With no props the default greeting is used.
        QTest::newRow("no props") << QJsonValue(QJsonValue::Undefined) << "今天想学点什么？";
        QTest::newRow("string") << QJsonValue("你好") << "你好";
        // An empty string is kept as it is instead of falling back to the default.
        QTest::newRow("empty") << QJsonValue("") << "";
        // A JSON null falls back to the default, like missing props.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "今天想学点什么？";
        // The number 1 is rendered as "1.0", and the boolean below as "true".
        QTest::newRow("one") << QJsonValue(1) << "1.0";
        QTest::newRow("true") << QJsonValue(true) << "true";
    }
    void greeting() {
        QFETCH(QJsonValue, greeting);
        QFETCH(QString, expected);
        // Props are built only when a greeting value is given, so the first row passes nullopt.
        std::optional<FlexibleProps> props;
        if (!greeting.isUndefined())
            props = FlexibleProps{{"greeting", FlexibleValue::fromJson(greeting)}};
        QCOMPARE(HomeCards::greeting(props), expected);
    }

    // Cards in order; one that does not fit in what is left of a row starts the next.
    void rowsPlaceCards_data() {
        // Rows hold the placed cards: index@start column+cells, with rows separated by "|".
        QTest::addColumn<QList<int>>("spans");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("rows"); // card@column+cells, rows split by "|"
        // With 2 columns: card 0 fills a row, card 1 starts the next, card 2 needs 2 with 1 column
        // left and moves down, and cards 3 and 4 share the last row.
        QTest::newRow("two columns") << QList<int>{2, 1, 2, 1, 1} << 2 << "0@0+2|1@0+1|2@0+2|3@0+1 4@1+1";
        // With 4 columns: cards 0 and 1 use 3 columns, card 2 needs 2 with 1 left and moves down,
        // and cards 2, 3 and 4 then fill 0 to 3.
        QTest::newRow("four columns") << QList<int>{2, 1, 2, 1, 1} << 4 << "0@0+2 1@2+1|2@0+2 3@2+1 4@3+1";
        QTest::newRow("an L after three M") << QList<int>{1, 1, 1, 2} << 4 << "0@0+1 1@1+1 2@2+1|3@0+2";
        // A span of 3 on 2 columns is cut to 2 cells.
        QTest::newRow("too wide is cut") << QList<int>{3, 1} << 2 << "0@0+2|1@0+1";
        // No cards give no rows, and the empty string after the join.
        QTest::newRow("nothing") << QList<int>{} << 4 << "";
    }
    void rowsPlaceCards() {
        QFETCH(QList<int>, spans);
        QFETCH(int, columns);
        QFETCH(QString, rows);
        QStringList placed;
        // placeRows returns a list of rows, each a list of cells in left-to-right order.
        for (const QList<HomeCards::GridCell> &row : HomeCards::placeRows(spans, columns)) {
            QStringList cells;
            for (const HomeCards::GridCell &cell : row)
                cells.append(QStringLiteral("%1@%2+%3").arg(cell.card).arg(cell.column).arg(cell.cells));
            placed.append(cells.join(' '));
        }
        QCOMPARE(placed.join('|'), rows);
    }

    // The header names the home scene's robot of the catalog in use, and follows a newer catalog.
    void companionHeaderFollowsTheCatalog() {
        // The header reads its robot from this store.
        RobotStore store;
        CompanionHeaderViewModel header(store);
        // Picks the robot assigned to the home scene in the catalog in use.
        const RobotCharacter robot = store.robotFor(QStringLiteral("home"));
        QVERIFY(!robot.name.isEmpty());
        // The name line is the robot's name followed by the fixed suffix.
        QCOMPARE(header.nameLine(), robot.name + QStringLiteral(" · 你的 AI 学习伙伴"));

        // A copy of the built-in catalog with every robot renamed and the home scene removed.
        RobotCatalog renamed = RobotCatalog::builtIn();
        for (RobotCharacter &character : renamed.robots)
            character.name = QStringLiteral("新伙伴");
        // A catalog without the home scene falls back to its default scene's robot.
        renamed.scenes.removeIf([](const RobotScene &scene) { return scene.id == QLatin1String("home"); });
        QSignalSpy changed(&header, &CompanionHeaderViewModel::robotChanged);
        // Replaces the catalog for the language already in effect, so only the catalog itself
        // changes.
        store.setCatalog(store.languageInEffect(), renamed);
        // At least one robotChanged must reach the header.
        QVERIFY(changed.count() >= 1);
        // With no home scene, the header resolves the default scene's robot, which now carries the
        // new name.
        QCOMPARE(header.nameLine(), QStringLiteral("新伙伴 · 你的 AI 学习伙伴"));
    }

    void columnsAndFallback() {
        // wideWidth is the first width that gives 4 columns; one less gives 2.
        QCOMPARE(HomeCards::columnCount(HomeCards::wideWidth - 1), 2);
        QCOMPARE(HomeCards::columnCount(HomeCards::wideWidth), 4);
        // Clearing the first copy's grid must not reach the next call, which is checked below.
        HomeLayoutDocument first = fallbackHomeLayout();
        first.layoutSlots.grid.clear();
        const HomeLayoutDocument second = fallbackHomeLayout();
        // The fresh fallback still has its two cards.
        QCOMPARE(second.layoutSlots.grid.size(), 2);
        // The first fallback card has no minClient set.
        QVERIFY(!second.layoutSlots.grid[0].minClient);
        // The fallback companion carries exactly one prop.
        QCOMPARE(second.layoutSlots.companion->props->size(), 1);
    }
};

// Runs the tests without a GUI application. The moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHomeLayoutStore)
#include "tst_homelayoutstore.moc"
