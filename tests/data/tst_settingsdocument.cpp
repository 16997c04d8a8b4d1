/*
 * Feeds settings-page bodies through the same decode the client applies to a 200 and compares a
 * one-line summary, or the name of the thrown ApiError kind, with each row. It also checks that a
 * numeric preference keeps its kind through a write and read of the prefs JSON. Finally it drives
 * fetchPage and savePrefs against a fake transport and compares the single request sent. The
 * helpers build bodies by splicing raw JSON fragments and turn every result into text, so each row
 * is one string comparison. Because outcome() maps failures to kind names, successes and failures
 * share one expected column.
 */
#include "ApiError.h"
#include "AppSession.h"
#include "Await.h"
#include "SettingsAPIClient.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QTest>

// The page reply as decoded (or refused), and the two requests of the client with the checks of their
// answers.
namespace {

// Rows derive failing bodies from this one by byte replacement. The only "3" in it is the
// revision, so replacing "3" touches nothing else.
const QByteArray minimalPage =
    R"({"schemaVersion":"1.0","pageId":"settings_root","revision":3,"title":"我的","sections":[]})";

// The rest text is spliced in raw after the page, so it must begin with a comma or be empty. For
// example reply(p, "") gives {"page":p} with no prefs key, which the "no prefs" row expects to be
// refused.
QByteArray reply(const QByteArray &page, const QByteArray &rest = R"(,"prefs":{})") {
    return "{\"page\":" + page + rest + "}";
}

// The sections text goes inside the array unchanged, so it may hold several comma-joined section
// objects. The page id is "p", the revision 1 and the title fixed, which is why these rows'
// summaries start with "p r1".
QByteArray pageWithSections(const QByteArray &sections) {
    return reply(R"({"schemaVersion":"1.0","pageId":"p","revision":1,"title":"设置","sections":[)" +
                 sections + "]}");
}

// Wraps the items in a single section with id "s", matching the {"id":"s","items":[...]} seen in
// the expected summaries.
QByteArray pageWithItems(const QByteArray &items) {
    return pageWithSections(R"({"id":"s","items":[)" + items + "]}");
}

// Indexes the names by the integer value of the kind, so the array order must follow the enum
// order. An absent display text prints as "-", as the null values in the preference row show.
QString kindText(const FlexibleValue &value) {
    static const char *const names[] = {"bool", "number", "string", "null"};
    return QString::fromLatin1(names[int(value.kind())]) + ':' + value.displayText().value_or("-");
}

// Joins key=kind:text pairs with single spaces in the prefs' own iteration order. Empty prefs give
// an empty string, which is why successful summaries end in "| ".
QString prefsText(const SettingsPrefs &prefs) {
    QStringList parts;
    for (auto it = prefs.begin(); it != prefs.end(); ++it)
        parts.append(it.key() + '=' + kindText(it.value()));
    return parts.join(' ');
}

// The decoded reply, its sections written back as JSON (absent fields left out).
QString summary(const SettingsPageResponse &response) {
    // Each section is written back by its own toJson and the array is serialised compactly. The
    // expected texts therefore list object keys in QJsonObject's sorted order, not in the order
    // the body sent them.
    QJsonArray sections;
    for (const SettingsSection &section : response.page.sections)
        sections.append(section.toJson());
    // The result reads "pageId r<revision> title [sections] | prefs".
    return QStringLiteral("%1 r%2 %3 %4 | %5")
        .arg(response.page.pageId)
        .arg(response.page.revision)
        .arg(response.page.title, QString::fromUtf8(QJsonDocument(sections).toJson(QJsonDocument::Compact)),
             prefsText(response.prefs));
}

// Returns the callable's text, or the kind name of a thrown ApiError. Any other exception is not
// caught here and fails the test.
QString outcome(const std::function<QString()> &run) {
    try {
        return run();
    } catch (const ApiError &error) {
        // The array is indexed by the integer value of ApiError::Kind, so it must keep that enum's
        // order.
        static const char *const kinds[] = {"noConnection", "timedOut", "cancelled",
                                            "http",         "decoding", "badServerResponse"};
        return QString::fromLatin1(kinds[int(error.kind())]);
    }
}

} // namespace

class TestSettingsDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // the summary, or the failure

        // An empty prefs object decodes and leaves nothing after the bar.
        QTest::newRow("empty prefs, no sections") << reply(minimalPage) << "settings_root r3 我的 [] | ";
        // The prefs key is required even when there would be nothing in it.
        QTest::newRow("no prefs") << reply(minimalPage, "") << "decoding";
        QTest::newRow("prefs not an object") << reply(minimalPage, R"(,"prefs":[])") << "decoding";
        // A whole 1 prints as number:1.0, and "1" stays a string. Arrays and objects become the
        // null kind with no display text rather than failing the decode.
        QTest::newRow("preference values")
            << reply(minimalPage, R"(,"prefs":{"a":true,"b":1,"c":2.5,"d":"1","e":null,"f":[1],"g":{"x":1}})")
            << "settings_root r3 我的 [] | a=bool:true b=number:1.0 c=number:2.5 d=string:1 e=null:- "
               "f=null:- "
               "g=null:-";
        // Turns the revision into 3.5; a revision with a fraction is refused.
        QTest::newRow("fractional revision")
            << reply(QByteArray(minimalPage).replace("3", "3.5")) << "decoding";
        // Only camelCase keys are looked up, so the snake-case spelling counts as a missing key.
        QTest::newRow("snake-case keys are not read")
            << reply(QByteArray(minimalPage).replace("schemaVersion", "schema_version")) << "decoding";
        // The unknown key is dropped and the null subtitle is written back as absent. The
        // unrecognised row type is kept as sent.
        QTest::newRow("only the required item keys, unknown keys and row types kept out of the way")
            << pageWithItems(R"({"id":"a","type":"carousel","title":"T","subtitle":null,"extra":5})")
            << R"(p r1 设置 [{"id":"s","items":[{"id":"a","title":"T","type":"carousel"}]}] | )";
        // Sets every optional item key once. The expected JSON lists them alphabetically because
        // that is how the section is written back.
        QTest::newRow("every item key")
            << pageWithItems(R"({"id":"t","type":"toggle","title":"深色","subtitle":"s","icon":"moon",)"
                             R"("minClient":"1.2","route":"r","key":"pref.dark_mode","default":false,)"
                             R"("action":"logout","style":"destructive","valueFrom":"app_version",)"
                             R"("value":"v","url":"web.example/a"})")
            << R"(p r1 设置 [{"id":"s","items":[{"action":"logout","default":false,"icon":"moon",)"
               R"("id":"t","key":"pref.dark_mode","minClient":"1.2","route":"r","style":"destructive",)"
               R"("subtitle":"s","title":"深色","type":"toggle","url":"web.example/a",)"
               R"("value":"v","valueFrom":"app_version"}]}] | )";
        // The default must be a boolean; a number is refused instead of being converted.
        QTest::newRow("default as number")
            << pageWithItems(R"({"id":"a","type":"toggle","title":"T","default":1})") << "decoding";
        // A title is required on every item.
        QTest::newRow("item without title") << pageWithItems(R"({"id":"a","type":"info"})") << "decoding";
        // A present optional text must be a string; a number is refused rather than ignored.
        QTest::newRow("optional text of another type")
            << pageWithItems(R"({"id":"a","type":"link","title":"T","url":5})") << "decoding";
        // A null section title is left out of the written section, and an empty items array is
        // accepted.
        QTest::newRow("section title null, section without items")
            << pageWithSections(R"({"id":"a","title":null,"items":[]})")
            << R"(p r1 设置 [{"id":"a","items":[]}] | )";
        // A section title that is neither a string nor null fails the whole page.
        QTest::newRow("section title a number")
            << pageWithSections(R"({"id":"a","title":1,"items":[]})") << "decoding";
    }

    // Calls the decoder directly with the client's own key rules and decoder-error mapping, so
    // these rows exercise decoding without any transport.
    void decode() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // A 200's body as the client reads it.
        QCOMPARE(outcome([&] {
                     return summary(ApiClient::decode<SettingsPageResponse>(
                         body, SettingsAPIClient::rules().keys, SettingsAPIClient::check().decoderErrors));
                 }),
                 expected);
    }

    // A number written back is a number again, never a boolean.
    void numberRoundTrip() {
        // If 3 came back as a boolean or with another kind, the two prefs would compare unequal.
        const SettingsPrefs prefs{{"n", FlexibleValue::number(3)}, {"b", FlexibleValue::boolean(true)}};
        QCOMPARE(settingsPrefsFromJson(settingsPrefsToJson(prefs)), prefs);
    }

    // What each call sends and what it makes of the answer. An empty page id stands for a save of
    // pref.dark_mode = true; an empty request for none sent at all.
    void requests_data() {
        QTest::addColumn<QString>("pageId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status"); // -1: not HTTP, 0: no connection
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("request"); // method, URL, headers, body
        // The page id used by every fetch row except the encoding and dot rows.
        const QString root = QStringLiteral("settings_root");
        // Each expected fetch request is this prefix followed by the encoded page id, a bar, the
        // headers and an empty body.
        const QString pages = QStringLiteral("GET https://api.test.example/api/v1/layouts/settings/");
        const auto row = [](const char *name, const QString &pageId, const QString &token, int status,
                            const QByteArray &body, const char *outcome, const QString &request) {
            QTest::newRow(name) << pageId << token << status << body << QString(outcome) << request;
        };
        // A 500 with an empty body ends as badServerResponse for this client, not http. The row
        // also pins the single bearer header.
        row("root page with a token", root, "tok", 500, "", "badServerResponse",
            pages + "settings_root | Authorization=Bearer tok | ");
        // A 404 with a server message is still badServerResponse, and without a token no header is
        // sent at all.
        row("no token, no Authorization", root, {}, 404, R"({"message":"没有这个页面"})", "badServerResponse",
            pages + "settings_root |  | ");
        // The slash, space, question mark, hash and percent are all percent-encoded, so the id
        // cannot add a path segment, a query or a fragment.
        row("the page id is one segment", "settings/a b?c#d%", {}, 500, "", "badServerResponse",
            pages + "settings%2Fa%20b%3Fc%23d%25 |  | ");
        // For "." and ".." the request column is empty, meaning no request may be sent; the call
        // still fails as badServerResponse.
        for (const char *id : {".", ".."})
            row(qPrintable(QStringLiteral("page id %1 cannot climb").arg(id)), id, {}, 500, "",
                "badServerResponse", {});
        // A status of -1 means the fake answers without any HTTP status.
        row("fetch, not HTTP", root, {}, -1, {}, "badServerResponse", pages + "settings_root |  | ");
        row("fetch, no connection", root, {}, 0, {}, "noConnection", pages + "settings_root |  | ");
        // A 204 has no body, so the fetch fails at decoding.
        row("fetch 204", root, {}, 204, {}, "decoding", pages + "settings_root |  | ");
        // The expected save is a PUT with the bearer header and a JSON content type. Its body
        // wraps the preference under prefs as a JSON boolean.
        const QString save = QStringLiteral("PUT https://api.test.example/api/v1/me/settings/prefs | "
                                            "Authorization=Bearer tok Content-Type=application/json | "
                                            R"({"prefs":{"pref.dark_mode":true}})");
        row("save sends a JSON boolean", {}, "tok", 500, "", "badServerResponse", save);
        // A 200 echo is decoded back into prefs and printed with prefsText.
        row("save, the echo read", {}, "tok", 200, R"({"prefs":{"pref.dark_mode":true}})",
            "pref.dark_mode=bool:true", save);
        // A 200 body without prefs fails at decoding even though the save itself succeeded.
        row("save without prefs", {}, "tok", 200, R"({"saved":true})", "decoding", save);
    }

    void requests() {
        QFETCH(QString, pageId);
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(QString, request);
        TestPlatform platform;
        // Every request gets this answer; status 0 selects a transport error instead of an HTTP
        // reply.
        platform.transport->fallback = [&](const HttpRequest &) {
            return status == 0 ? FakeTransport::Reply::error(TransportError::Kind::NoConnection)
                               : FakeTransport::Reply::json(status, body);
        };
        AppSession session;
        // A {} token column is a null QString, which means no token, while "tok" is set.
        session.setAccessToken(token.isNull() ? std::nullopt : std::optional(token));
        const SettingsAPIClient client;
        // An empty page id selects the save path. The :: prefix is needed because the local
        // QString named outcome hides the namespace function.
        QCOMPARE(pageId.isEmpty() ? ::outcome([&] {
                     return prefsText(Await::result(client.savePrefs({{"pref.dark_mode", true}}, session)));
                 })
                                  : ::outcome([&] {
                                        return summary(Await::result(client.fetchPage(pageId, session)));
                                    }),
                 outcome);
        // Exactly one request is expected, or none where the row's request text is empty.
        QCOMPARE(platform.transport->requests.size(), request.isEmpty() ? 0 : 1);
        if (request.isEmpty())
            return;
        const HttpRequest &sent = platform.transport->requests.first();
        QStringList headers;
        // Headers are taken in the order the request holds them; the save row expects
        // Authorization before Content-Type.
        for (const auto &[name, value] : sent.headers)
            headers.append(QString::fromUtf8(name + '=' + value));
        // The fully encoded URL is used so that percent escapes compare literally.
        QCOMPARE(QStringLiteral("%1 %2 | %3 | %4")
                     .arg(QString::fromLatin1(sent.method), sent.url.toString(QUrl::FullyEncoded),
                          headers.join(' '), QString::fromUtf8(sent.body)),
                 request);
    }
};

QTEST_GUILESS_MAIN(TestSettingsDocument)
#include "tst_settingsdocument.moc"
