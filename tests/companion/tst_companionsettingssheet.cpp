/*
 * Drives CompanionSettingsSheetViewModel against the scripted FakeTransport that TestPlatform
 * provides. The tests cover the persona and name it opens with, how a typed name is cut, what
 * nameToSend decides, the PUT body and signals of a save, the busy state and the error text. init
 * builds a new TestPlatform, a session with an access token and a RobotStore for every test
 * function, and cleanup drops them in reverse order. Every sheet comes from sheetFor, which calls
 * setSession, setCurrent and then appear; appear is the call that copies the current settings into
 * the editable persona and name.
 */
#include "AppSession.h"
#include "Await.h"
#include "CompanionSettingsSheetViewModel.h"
#include "RobotStore.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// The companion settings sheet's rules: the persona it opens with, the 8-character name, what a save sends,
// the saving state, and the error text under the name field; against the scripted transport.

namespace {

// An empty optional, used both for "nothing stored" in the inputs and for "nothing sent" in the
// expected results.
const std::optional<QString> none;
// The companion settings endpoint: tests script the PUT reply here and count the requests made to
// it.
const QString path = QStringLiteral("/api/v1/me/companion");

// The third member is left empty; setCurrentMap fills it from the "reminder" key (see
// appearStartsAgain).
CompanionSettings settings(std::optional<QString> persona, std::optional<QString> name) {
    return {std::move(persona), std::move(name), std::nullopt};
}

// Decodes the body of the most recent request as a JSON object. Comparing objects rather than
// bytes makes key order irrelevant. At least one request must have been recorded.
QJsonObject sentBody(const FakeTransport &transport) {
    return QJsonDocument::fromJson(transport.requests.last().body).object();
}

} // namespace

// Registered so that QFETCH can carry these types as data columns.
Q_DECLARE_METATYPE(CompanionSettings)
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestCompanionSettingsSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<AppSession> m_session;
    std::unique_ptr<RobotStore> m_store;

    // The order matters. setCurrent alone does not change the editable persona or name
    // (appearStartsAgain shows this), so without the final appear the sheet would open on its
    // defaults.
    std::unique_ptr<CompanionSettingsSheetViewModel> sheetFor(const CompanionSettings &current) {
        auto sheet = std::make_unique<CompanionSettingsSheetViewModel>(*m_store);
        sheet->setSession(m_session.get());
        sheet->setCurrent(current);
        sheet->appear();
        return sheet;
    }

private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<TestPlatform>();
        m_session = std::make_unique<AppSession>();
        m_session->setAccessToken(QStringLiteral("tok"));
        m_store = std::make_unique<RobotStore>();
    }
    // Torn down in the reverse order of init; each sheet is a local unique_ptr and is already gone
    // by now.
    void cleanup() {
        m_store.reset();
        m_session.reset();
        m_platform.reset();
    }

    // Personas outside the known raw values, including "Strict" with a capital letter, open as
    // "calm". A stored name is kept whole even past eight characters (the ten-ideograph row),
    // because the cut applies only to setName.
    void opensWith_data() {
        QTest::addColumn<CompanionSettings>("current");
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing stored") << settings(none, none) << "calm"
                                        << "";
        QTest::newRow("unknown persona") << settings("pirate", "小星") << "calm"
                                         << "小星";
        QTest::newRow("case matters") << settings("Strict", none) << "calm"
                                      << "";
        QTest::newRow("cheerful") << settings("cheerful", "") << "cheerful"
                                  << "";
        QTest::newRow("strict, a long stored name kept whole")
            << settings("strict", "一二三四五六七八九十") << "strict"
            << "一二三四五六七八九十";
    }
    // Also checks that personaIndex points at the row whose raw value is the persona, so the list
    // selection and the value agree.
    void opensWith() {
        QFETCH(CompanionSettings, current);
        QFETCH(QString, persona);
        QFETCH(QString, name);
        const auto sheet = sheetFor(current);
        QCOMPARE(sheet->persona(), persona);
        QCOMPARE(sheet->personas().at(sheet->personaIndex()).raw, persona);
        QCOMPARE(sheet->name(), name);
        QVERIFY(!sheet->hasError());
        QVERIFY(!sheet->busy());
    }

    // Each appearance starts again from the presenter's settings.
    void appearStartsAgain() {
        // Opens on strict, then edits both fields before changing current.
        const auto sheet = sheetFor(settings("strict", "小星"));
        // Index 0 is "cheerful", as the save rows confirm.
        sheet->choosePersona(0);
        sheet->setName(QStringLiteral("阿岚"));
        // setCurrent leaves the edits alone; the persona already reads "cheerful" only because
        // index 0 picked it.
        sheet->setCurrent(settings("cheerful", "小月"));
        QCOMPARE(sheet->persona(), QStringLiteral("cheerful")); // the learner's choice, by chance the same
        // appear reloads from current, so the typed name is replaced by the stored one.
        sheet->appear();
        QCOMPARE(sheet->persona(), QStringLiteral("cheerful"));
        QCOMPARE(sheet->name(), QStringLiteral("小月"));
        // Through the map the presenter binds.
        sheet->setCurrentMap({{"persona", "strict"}, {"name", QVariant()}, {"reminder", "daily"}});
        // A null QVariant name becomes an empty optional, and the reminder passes through
        // untouched.
        QVERIFY(sheet->current() == (CompanionSettings{"strict", none, "daily"}));
        // An empty name optional is left out of the map entirely rather than written as a null
        // entry.
        QCOMPARE(sheet->currentMap(), (QVariantMap{{"persona", "strict"}, {"reminder", "daily"}}));
        sheet->appear();
        QCOMPARE(sheet->persona(), QStringLiteral("strict"));
        // With no stored name, appear gives an empty string.
        QCOMPARE(sheet->name(), QString());
    }

    // The limit counts user-perceived characters, not code units. An emoji with a skin-tone
    // modifier counts as one, so does e plus a combining acute accent, and leading spaces count as
    // well (two spaces plus six ideographs make eight). nameChanged fires even when the kept text
    // equals the old text (first row), so a bound field showing nine characters is told to drop
    // back.
    void nameIsCut_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("signalled");
        QTest::newRow("a ninth character")
            << "一二三四五六七八"
            << "一二三四五六七八九"
            << "一二三四五六七八" << true; // the field must drop the ninth again
        QTest::newRow("twelve pasted") << ""
                                       << "abcdefghijkl"
                                       << "abcdefgh" << true;
        QTest::newRow("eight is fine") << "一二三"
                                       << "一二三四五六七八"
                                       << "一二三四五六七八" << true;
        QTest::newRow("surrounding spaces count") << ""
                                                  << "  小星小星小星小星"
                                                  << "  小星小星小星" << true;
        QTest::newRow("emoji with a skin tone is one character")
            << ""
            << QString::fromUtf8("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽")
            << QString::fromUtf8("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽") << true;
        QTest::newRow("combining marks stay with their letter")
            << "" << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")
            << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301") << true;
        // Setting exactly the current text must emit nothing.
        QTest::newRow("the same text again") << "小星"
                                             << "小星"
                                             << "小星" << false;
    }
    // The spy is attached after sheetFor, so the name set by appear is not counted.
    void nameIsCut() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, signalled);
        const auto sheet = sheetFor(settings(none, before));
        QSignalSpy changed(sheet.get(), &CompanionSettingsSheetViewModel::nameChanged);
        sheet->setName(typed);
        QCOMPARE(sheet->name(), kept);
        QCOMPARE(changed.count() > 0, signalled);
    }

    // nameToSend trims whitespace, including the ideographic space U+3000. It returns nothing when
    // the trimmed field equals the stored name. It returns "" when a field of spaces clears a
    // stored name, and it returns the trimmed text otherwise. For example, " 小星\t" trims to "小星",
    // which matches the stored name, so nothing is sent.
    void nameToSend_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("sent");
        QTest::newRow("only surrounding spaces differ")
            << " 小星\t" << std::optional<QString>("小星") << none;
        QTest::newRow("ideographic space trimmed too")
            << QString::fromUtf8("\u3000小星\u3000") << std::optional<QString>("小星") << none;
        QTest::newRow("spaces only when one is stored")
            << "   " << std::optional<QString>("小星") << std::optional<QString>("");
        QTest::newRow("empty and an empty one stored") << "" << std::optional<QString>("") << none;
        QTest::newRow("renamed") << "小月" << std::optional<QString>("小星")
                                 << std::optional<QString>("小月");
    }
    // Static, so no sheet or transport is involved.
    void nameToSend() {
        QFETCH(QString, field);
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, sent);
        QCOMPARE(CompanionSettingsSheetViewModel::nameToSend(field, stored), sent);
    }

    // What a save puts on the wire, and what it hands back.
    void save_data() {
        QTest::addColumn<CompanionSettings>("current");
        // Otherwise the index passed to choosePersona: 0 is cheerful and 2 is strict.
        QTest::addColumn<int>("choice"); // -1: untouched
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<QByteArray>("body");

        // persona is always in the body, even when unchanged, and an unknown stored persona goes
        // out as "calm". name appears only when nameToSend yields a value: a cleared field with no
        // stored name sends none. A typed "abcdefghij" is first cut to eight characters, giving
        // "abcdefgh".
        QTest::newRow("nothing stored, untouched")
            << settings(none, none) << -1 << none << QByteArray(R"({"persona":"calm"})");
        QTest::newRow("unknown persona saved as calm")
            << settings("pirate", none) << -1 << none << QByteArray(R"({"persona":"calm"})");
        QTest::newRow("unchanged persona is sent too")
            << settings("strict", "小星") << -1 << none << QByteArray(R"({"persona":"strict"})");
        QTest::newRow("name with spaces around the stored one")
            << settings("calm", "小星") << -1 << std::optional<QString>("  小星 ")
            << QByteArray(R"({"persona":"calm"})");
        QTest::newRow("cleared name") << settings("calm", "小星") << -1 << std::optional<QString>("")
                                      << QByteArray(R"({"persona":"calm","name":""})");
        QTest::newRow("cleared, none stored") << settings("calm", none) << -1 << std::optional<QString>("")
                                              << QByteArray(R"({"persona":"calm"})");
        QTest::newRow("new persona and name")
            << settings("calm", none) << 0 << std::optional<QString>(" 阿岚 ")
            << QByteArray(R"({"persona":"cheerful","name":"阿岚"})");
        QTest::newRow("cut name") << settings("calm", none) << 2 << std::optional<QString>("abcdefghij")
                                  << QByteArray(R"({"persona":"strict","name":"abcdefgh"})");
    }
    void save() {
        QFETCH(CompanionSettings, current);
        QFETCH(int, choice);
        QFETCH(std::optional<QString>, typed);
        QFETCH(QByteArray, body);

        // The reply's settings differ from every body sent, so the saved payload can only have
        // come from the reply.
        m_platform->transport->on("PUT", path,
                                  FakeTransport::Reply::json(200, R"({"persona":"strict","name":"存好"})"));
        const auto sheet = sheetFor(current);
        if (choice >= 0)
            sheet->choosePersona(choice);
        if (typed)
            sheet->setName(*typed);

        // Records busy() each time saved fires. The lambda is connected before the spy, and both
        // run during the emit.
        QList<bool> savingWhenSaved;
        connect(sheet.get(), &CompanionSettingsSheetViewModel::saved, sheet.get(),
                [&] { savingWhenSaved << sheet->busy(); });
        QSignalSpy saved(sheet.get(), &CompanionSettingsSheetViewModel::saved);
        QSignalSpy saving(sheet.get(), &CompanionSettingsSheetViewModel::busyChanged);
        // Awaiting saveAsync's result means every check below sees the finished save.
        Await::result(sheet->saveAsync());

        // Exactly one request reached the endpoint, and it was a PUT.
        QCOMPARE(m_platform->transport->requestsTo(path).size(), 1);
        QCOMPARE(m_platform->transport->requests.last().method, QByteArray("PUT"));
        QCOMPARE(sentBody(*m_platform->transport), QJsonDocument::fromJson(body).object());
        QCOMPARE(saved.count(), 1);
        // saved carries a map, which settingsFromMap turns back into settings equal to the
        // reply's.
        QVERIFY(CompanionSettingsSheetViewModel::settingsFromMap(saved.first().first().toMap()) ==
                settings("strict", "存好"));
        // The presenter hears of it once the save has ended.
        QCOMPARE(savingWhenSaved, QList<bool>{true}); // the callback runs before the button is freed
        // busyChanged fires exactly twice: once as the save starts and once as it ends.
        QCOMPARE(saving.count(), 2);
        QVERIFY(!sheet->busy());
        // The sheet does not take the stored settings itself: that is the presenter's to hand back.
        QVERIFY(sheet->current() == current);
    }

    void savingState() {
        // The reply is delayed by 50 ms so the busy state can be seen, because save returns
        // without waiting.
        m_platform->transport->on("PUT", path, FakeTransport::Reply::json(200, "{}").after(50));
        const auto sheet = sheetFor(settings("calm", none));
        QCOMPARE(sheet->saveText(), QStringLiteral("保存"));
        QSignalSpy saved(sheet.get(), &CompanionSettingsSheetViewModel::saved);
        sheet->save();
        QVERIFY(sheet->busy());
        QCOMPARE(sheet->saveText(), QStringLiteral("保存中…"));
        // Proven by the single request counted at the end.
        sheet->save(); // the disabled button: nothing more is sent
        // QTRY_COMPARE spins the event loop until the delayed reply is handled.
        QTRY_COMPARE(saved.count(), 1);
        QVERIFY(!sheet->busy());
        QCOMPARE(sheet->saveText(), QStringLiteral("保存"));
        QCOMPARE(m_platform->transport->requestsTo(path).size(), 1);
    }

    // Error text precedence: a JSON "message" in the body is used as it is. Otherwise a status
    // with a body but no message gives "保存失败（status）". Status -1 stands for no HTTP answer. A 200
    // whose body is a JSON array is not settings. A transport error shows TransportError's message
    // for its kind.
    void failure_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("server message")
            << FakeTransport::Reply::json(409, R"({"message":"名字不合适"})") << "名字不合适";
        QTest::newRow("no message") << FakeTransport::Reply::json(500, R"({"code":"E"})")
                                    << "保存失败（500）";
        QTest::newRow("no HTTP answer") << FakeTransport::Reply::json(-1, "") << "无响应";
        QTest::newRow("not settings") << FakeTransport::Reply::json(200, "[]") << "响应格式不正确";
        QTest::newRow("timed out") << FakeTransport::Reply::error(TransportError::Kind::TimedOut)
                                   << TransportError::fromKind(TransportError::Kind::TimedOut).message();
    }
    void failure() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(QString, error);
        m_platform->transport->on("PUT", path, reply);
        const auto sheet = sheetFor(settings("calm", "小星"));
        // Index 2 is strict, so the check below shows that a failed save keeps the edits instead
        // of returning to the stored calm.
        sheet->choosePersona(2);
        sheet->setName(QStringLiteral("小月"));
        QSignalSpy saved(sheet.get(), &CompanionSettingsSheetViewModel::saved);
        Await::result(sheet->saveAsync());
        QCOMPARE(saved.count(), 0);
        QVERIFY(sheet->hasError());
        QCOMPARE(sheet->error(), error);
        QVERIFY(!sheet->busy());
        // The choices stay as the learner left them.
        QCOMPARE(sheet->persona(), QStringLiteral("strict"));
        QCOMPARE(sheet->name(), QStringLiteral("小月"));
    }

    // The error text goes with the next edit of the name, never with a persona tap; a new appearance starts
    // without it.
    void errorClearedByEditingTheName_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("persona tapped") << "persona" << false;
        // Index 1 is calm, the persona already chosen, so even tapping the current row keeps the
        // error.
        QTest::newRow("same persona tapped") << "samePersona" << false;
        QTest::newRow("a character typed") << "type" << true;
        // The stored name already has eight ideographs, so this nine-character input is cut back
        // to the same text, and it still counts as an edit.
        QTest::newRow("a ninth character cut away") << "typeTooLong" << true;
        QTest::newRow("the field cleared") << "clear" << true;
        QTest::newRow("shown again") << "appear" << true;
    }
    void errorClearedByEditingTheName() {
        QFETCH(QString, action);
        QFETCH(bool, cleared);
        // An empty body has no message, so the text falls back to the status form with 503.
        m_platform->transport->on("PUT", path, FakeTransport::Reply::json(503, ""));
        const auto sheet = sheetFor(settings("calm", "一二三四五六七八"));
        Await::result(sheet->saveAsync());
        QCOMPARE(sheet->error(), QStringLiteral("保存失败（503）"));
        // Attached after the failed save, so only the change caused by the action is counted.
        QSignalSpy errorSpy(sheet.get(), &CompanionSettingsSheetViewModel::errorChanged);
        if (action == "persona")
            sheet->choosePersona(0);
        else if (action == "samePersona")
            sheet->choosePersona(1);
        else if (action == "type")
            sheet->setName(QStringLiteral("一二三"));
        else if (action == "typeTooLong")
            sheet->setName(QStringLiteral("一二三四五六七八九"));
        else if (action == "clear")
            sheet->setName(QString());
        else
            sheet->appear();
        QCOMPARE(sheet->hasError(), !cleared);
        // A clearing action emits errorChanged exactly once; the others emit nothing.
        QCOMPARE(errorSpy.count(), cleared ? 1 : 0);
    }

    // Texts and persona rows follow the robot language in effect, without the learner's choice changing.
    void textsFollowTheLanguage() {
        // Opens in the store's default language, whose texts are checked first.
        const auto sheet = sheetFor(settings("strict", none));
        QCOMPARE(sheet->title(), QStringLiteral("伙伴设置"));
        QCOMPARE(sheet->personas().at(0).label, QStringLiteral("活力伙伴"));
        QSignalSpy strings(sheet.get(), &CompanionSettingsSheetViewModel::stringsChanged);
        // personaList is the item model bound by the view. A language switch should update each of
        // its three rows once.
        QSignalSpy rowsChanged(sheet->personaList(), &QAbstractItemModel::dataChanged);
        // One switch of the store's language emits stringsChanged exactly once.
        m_store->setActiveLanguage(QStringLiteral("en-US"));
        QCOMPARE(strings.count(), 1);
        QCOMPARE(rowsChanged.count(), 3);
        QCOMPARE(sheet->title(), QStringLiteral("Buddy settings"));
        QCOMPARE(sheet->cancelText(), QStringLiteral("Cancel"));
        QCOMPARE(sheet->saveText(), QStringLiteral("Save"));
        QCOMPARE(sheet->personas().at(1).label, QStringLiteral("Patient buddy"));
        QCOMPARE(sheet->personas().at(1).detail, QStringLiteral("Explains step by step"));
        // The chosen persona and the row count stay the same; only the labels change.
        QCOMPARE(sheet->persona(), QStringLiteral("strict"));
        QCOMPARE(sheet->personas().count(), 3);
    }
};

// The view model needs no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestCompanionSettingsSheet)
#include "tst_companionsettingssheet.moc"
