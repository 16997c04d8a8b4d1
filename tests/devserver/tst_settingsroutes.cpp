// The stand-in's settings pages and preferences, spoken to over plain HTTP (the client decoding both pages is
// proven end to end by the settings view's own test): every row kind and every native screen; page ids as one
// percent-decoded segment; boolean preferences saved per learner, read back with the pages and kept across a
// restart; anything but a JSON boolean refused without saving a thing.
#include "DevServer.h"
#include "HttpProbe.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using namespace HttpProbe;

// Page ids are appended raw as the last path segment, so the percent-encodings, queries and
// slashes in the test data reach the server exactly as written.
const std::string kPages = "/api/v1/layouts/settings/";
// Only PUT goes to this target; preferences are read back through the pages route, which sends
// them alongside every page.
const std::string kPrefs = "/api/v1/me/settings/prefs";

// The values of `key` over every item of the page, in order, those without it left out.
QStringList itemValues(const QJsonObject &page, const char *key) {
    QStringList values;
    // Items are collected section by section in page order; a section or page lacking the array
    // adds nothing, because toArray on a missing value gives an empty array.
    for (const QJsonValue &section : page.value("sections").toArray())
        for (const QJsonValue &item : section.toObject().value("items").toArray())
            if (item.toObject().contains(key))
                values << item.toObject().value(key).toString();
    return values;
}

// Drops repeats, then sorts, so a comparison ignores order and repetition: {"link","info","link"}
// becomes {"info","link"}. The parameter is a copy, so the caller's list is untouched.
QStringList sorted(QStringList list) {
    list.removeDuplicates();
    list.sort();
    return list;
}

} // namespace

// Each test function runs against its own server, started and signed in by init and destroyed by
// cleanup, so no saved preference leaks from one test into the next.
class TestSettingsRoutes : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> m_server;
    // Set by startServer; every request helper targets whichever server was started last.
    int m_port = 0;
    QString m_token;

    // An empty state file means nothing is persisted. Assigning a new server destroys any previous
    // one, which is how savedPerLearner restarts on the same file.
    void startServer(const std::string &stateFile = {}) {
        m_server = std::make_unique<DevServer>();
        if (!stateFile.empty())
            QVERIFY(m_server->setStateFile(stateFile));
        // start hands back the listening port, and a port that is not positive counts as a failed
        // start.
        m_port = m_server->start();
        QVERIFY(m_port > 0);
    }
    Reply page(const std::string &pageId, const QString &token) const {
        return request(m_port, "GET", kPages + pageId, {}, token);
    }
    Reply save(const QByteArray &body, const QString &token) const {
        return request(m_port, "PUT", kPrefs, body, token);
    }
    // The root page is used only to carry the learner's preferences; when the reply has no "prefs"
    // member, the result is an empty object.
    QJsonObject prefs(const QString &token) const {
        return page("settings_root", token).json.value("prefs").toObject();
    }

private Q_SLOTS:
    // Every test begins signed in as the same learner on a server without a state file.
    void init() {
        startServer();
        m_token = signIn(m_port, QStringLiteral("13800138000"));
        QVERIFY(!m_token.isEmpty());
    }
    void cleanup() { m_server.reset(); }

    // Section titles and controls are listed in page order. Types and routes are listed sorted and
    // without repeats, to match sorted().
    void pages_data() {
        QTest::addColumn<QString>("pageId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sectionTitles");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QStringList>("controls"); // the toggles' keys, then the actions with their styles
        QTest::newRow("root") << "settings_root"
                              << "我的" << QStringList{"账号", "会员", "学习", "偏好", "关于"}
                              << QStringList{"action", "calendar_strip", "info",
                                             "link",   "navigation",     "toggle"}
                              << QStringList{"native/inbox",         "native/membership",
                                             "native/memories",      "native/orders",
                                             "native/profile-birth", "native/study-limits",
                                             "native/wrong-book",    "settings/about"}
                              << QStringList{"pref.dark_mode", "pref.study_reminder", "logout destructive"};
        QTest::newRow("nested") << "settings_about"
                                << "关于岚帆伴" << QStringList{"协议与政策", "帮助"}
                                << QStringList{"info", "link", "navigation"} << QStringList{"settings/help"}
                                << QStringList{};
        QTest::newRow("help") << "settings_help"
                              << "帮助中心" << QStringList{"常见问题", "去设置", "联系我们"}
                              << QStringList{"info", "navigation"}
                              << QStringList{"native/memories", "native/study-limits"} << QStringList{};
    }
    void pages() {
        QFETCH(QString, pageId);
        QFETCH(QString, title);
        QFETCH(QStringList, sectionTitles);
        QFETCH(QStringList, types);
        QFETCH(QStringList, routes);
        QFETCH(QStringList, controls);
        const Reply reply = page(pageId.toStdString(), m_token);
        QCOMPARE(reply.status, 200);
        // QJsonObject::keys() returns sorted keys, so this demands exactly "page" and "prefs" and
        // nothing else in the reply.
        QCOMPARE(reply.json.keys(), (QStringList{"page", "prefs"}));
        QVERIFY(reply.json.value("prefs").isObject());
        const QJsonObject document = reply.json.value("page").toObject();
        QCOMPARE(document.value("pageId").toString(), pageId);
        QCOMPARE(document.value("title").toString(), title);
        // Only sections that carry a title are counted, so untitled sections may sit anywhere
        // without changing the expected list.
        QStringList titles;
        for (const QJsonValue &section : document.value("sections").toArray())
            if (section.toObject().contains("title"))
                titles << section.toObject().value("title").toString();
        QCOMPARE(titles, sectionTitles);
        QCOMPARE(sorted(itemValues(document, "type")), types);
        QCOMPARE(sorted(itemValues(document, "route")), routes);
        // Legal links are checked only on pages whose types include "link"; in this table those
        // are the root and about pages.
        if (types.contains("link")) {
            QCOMPARE(sorted(itemValues(document, "url")),
                     (QStringList{"https://api.quorvel.cn/legal/children.html",
                                  "https://api.quorvel.cn/legal/privacy.html",
                                  "https://api.quorvel.cn/legal/terms.html"}));
            // At least one row must take its shown value from the app version rather than from
            // fixed text.
            QVERIFY(itemValues(document, "valueFrom").contains("app_version"));
        }
        // Each action is paired by index with the i-th "style" value, e.g. "logout" + " " +
        // "destructive". A missing style yields "logout " and fails the comparison.
        QStringList actions = itemValues(document, "action");
        for (qsizetype i = 0; i < actions.size(); ++i)
            actions[i] += ' ' + itemValues(document, "style").value(i);
        // Toggle keys come first and actions second, each in page order, matching the controls
        // column.
        QCOMPARE(itemValues(document, "key") + actions, controls);
        // Each toggle must carry its own default, so the number of defaults has to equal the
        // number of keys.
        QCOMPARE(itemValues(document, "default").size(),
                 itemValues(document, "key").size()); // one per toggle
    }

    // Every navigation row of every page reachable from the root leads somewhere the app goes: one of its
    // own screens, or another page served here; none to the "update the app" placeholder.
    void everyRowLeadsToAPage() {
        const QStringList appScreens{"native/membership",  "native/orders",        "native/wrong-book",
                                     "native/inbox",       "native/profile-birth", "native/memories",
                                     "native/study-limits"};
        // Breadth-first walk: pending is the queue, and visited records the order in which pages
        // are fetched.
        QStringList pending{"settings_root"};
        QStringList visited;
        while (!pending.isEmpty()) {
            const QString pageId = pending.takeFirst();
            visited << pageId;
            const Reply reply = page(pageId.toStdString(), m_token);
            QVERIFY2(reply.status == 200, qPrintable(pageId));
            const QJsonObject document = reply.json.value("page").toObject();
            for (const QString &route : itemValues(document, "route")) {
                if (route.startsWith("settings/")) {
                    // A page route maps to a page id by its last segment: "settings/help" gives
                    // "settings_help".
                    const QString next = "settings_" + route.section('/', -1);
                    // Pages already fetched or queued are skipped, so routes that point back to an
                    // earlier page cannot loop forever.
                    if (!visited.contains(next) && !pending.contains(next))
                        pending << next;
                } else {
                    QVERIFY2(appScreens.contains(route), qPrintable(pageId + ": " + route));
                }
            }
        }
        // The exact order also proves that help is reached only through about, and that no other
        // page is reachable.
        QCOMPARE(visited, (QStringList{"settings_root", "settings_about", "settings_help"}));
    }

    void pageIds_data() {
        QTest::addColumn<QString>("pageId"); // as it stands in the request target
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("served");
        QTest::newRow("plain") << "settings_root" << true << 200 << "settings_root";
        // %5F decodes to an underscore, so the segment is decoded before lookup.
        QTest::newRow("percent-encoded") << "settings%5Fabout" << true << 200 << "settings_about";
        QTest::newRow("with a query") << "settings_root?lang=zh" << true << 200 << "settings_root";
        QTest::newRow("unknown") << "settings_unknown" << true << 404 << "";
        QTest::newRow("empty") << "" << true << 404 << "";
        // A decoded slash stays inside the one segment and is never taken as a separator leading
        // to the about page.
        QTest::newRow("encoded slash") << "settings%2Fabout" << true << 404 << "";
        QTest::newRow("two segments") << "settings_root/about" << true << 404 << "";
        QTest::newRow("trailing slash") << "settings_root/" << true << 404 << "";
        QTest::newRow("signed out") << "settings_root" << false << 401 << "";
    }
    void pageIds() {
        QFETCH(QString, pageId);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, served);
        // Signed-out rows send an empty token.
        const Reply reply = page(pageId.toStdString(), signedIn ? m_token : QString());
        QCOMPARE(reply.status, status);
        if (status == 200)
            QCOMPARE(reply.json.value("page").toObject().value("pageId").toString(), served);
        else
            QVERIFY(isChinese(reply.errorMessage()));
    }

    // Saved per learner, echoed key by key, read back with every page and across a restart.
    void savedPerLearner() {
        // The folder and its state file are removed when the test returns.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string file = folder.filePath(QStringLiteral("state.json")).toStdString();
        startServer(file);
        m_token = signIn(m_port, QStringLiteral("13800138000"));
        // A second learner on the same server checks that saved preferences stay separate per
        // learner.
        const QString other = signIn(m_port, QStringLiteral("13900139000"));
        // A learner who has saved nothing gets an empty preferences object, not defaults.
        QCOMPARE(prefs(m_token), QJsonObject());

        Reply reply = save(json({{"prefs", QJsonObject{{"pref.dark_mode", true}}}}), m_token);
        QCOMPARE(reply.status, 200);
        // The reply echoes only the keys sent in this request, not the learner's whole set, as the
        // next save shows.
        QCOMPARE(reply.json, (QJsonObject{{"prefs", QJsonObject{{"pref.dark_mode", true}}}}));
        reply = save(json({{"prefs", QJsonObject{{"pref.study_reminder", false}}}}), m_token);
        QCOMPARE(reply.json, (QJsonObject{{"prefs", QJsonObject{{"pref.study_reminder", false}}}}));
        QCOMPARE(save(json({{"prefs", QJsonObject{{"pref.dark_mode", false}}}}), other).status, 200);

        // The second save added its key without dropping the first, so saves merge into what is
        // stored.
        const QJsonObject mine{{"pref.dark_mode", true}, {"pref.study_reminder", false}};
        const QJsonObject theirs{{"pref.dark_mode", false}};
        QCOMPARE(prefs(m_token), mine);
        // Preferences come back with every page, not only with the root.
        QCOMPARE(page("settings_about", m_token).json.value("prefs").toObject(), mine);
        QCOMPARE(prefs(other), theirs);

        // The new server reloads the same file; the old tokens must still be accepted after the
        // restart.
        startServer(file);
        QCOMPARE(prefs(m_token), mine);
        QCOMPARE(prefs(other), theirs);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("body");
        // Each learner is preloaded with keysBefore distinct keys before the body under test is
        // sent.
        QTest::addColumn<int>("keysBefore"); // distinct keys the learner saved first
        QTest::addColumn<int>("status");
        const auto one = [](const QJsonValue &value) {
            return json({{"prefs", QJsonObject{{"pref.dark_mode", value}}}});
        };
        QTest::newRow("number 1") << one(1) << 0 << 400;
        QTest::newRow("text true") << one("true") << 0 << 400;
        // The valid key in the same body must not be saved either: a refusal stores nothing from
        // the request.
        QTest::newRow("one bad among good")
            << json({{"prefs", QJsonObject{{"pref.a", true}, {"pref.dark_mode", 0}}}}) << 0 << 400;
        QTest::newRow("prefs an array") << json({{"prefs", QJsonArray{true}}}) << 0 << 400;
        QTest::newRow("no prefs") << json({{"pref.dark_mode", true}}) << 0 << 400;
        QTest::newRow("not JSON") << QByteArray("{prefs:") << 0 << 400;
        QTest::newRow("empty key") << json({{"prefs", QJsonObject{{"", true}}}}) << 0 << 400;
        QTest::newRow("key too long")
            << json({{"prefs", QJsonObject{{QString(65, u'k'), true}}}}) << 0 << 400;
        QJsonObject many;
        // 51 keys in one request are refused, while the 50-key preload batches in refused succeed.
        for (int i = 0; i < 51; ++i)
            many.insert(QStringLiteral("pref.k%1").arg(i), true);
        QTest::newRow("too many at once") << json({{"prefs", many}}) << 0 << 400;
        // With 100 keys stored, a new key is refused, but re-saving a stored key is accepted in
        // the next row.
        QTest::newRow("learner's keys full") << one(true) << 100 << 400;
        QTest::newRow("full, a stored key again")
            << json({{"prefs", QJsonObject{{"pref.k0", true}}}}) << 100 << 200;
        QTest::newRow("signed out") << one(true) << 0 << 401;
    }
    void refused() {
        QFETCH(QByteArray, body);
        QFETCH(int, keysBefore);
        QFETCH(int, status);
        // Preloading goes in batches of 50: 100 keys send k0–k49, then k50–k99. When keysBefore is
        // 0, no request is sent.
        for (int start = 0; start < keysBefore; start += 50) {
            QJsonObject batch;
            for (int i = start; i < qMin(start + 50, keysBefore); ++i)
                batch.insert(QStringLiteral("pref.k%1").arg(i), false);
            QCOMPARE(save(json({{"prefs", batch}}), m_token).status, 200);
        }
        const QJsonObject before = prefs(m_token);
        // Only the 401 row sends no token; every other row is sent as the signed-in learner.
        const Reply reply = save(body, status == 401 ? QString() : m_token);
        QCOMPARE(reply.status, status);
        // Accepted saves return early, because an accepted save is allowed to change the stored
        // set.
        if (status == 200)
            return;
        QVERIFY(isChinese(reply.errorMessage()));
        // Unchanged preferences after a refusal show that nothing was partly saved.
        QCOMPARE(prefs(m_token), before);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestSettingsRoutes)
#include "tst_settingsroutes.moc"
