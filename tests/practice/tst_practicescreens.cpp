// The practice screen, the wrong book and an entry's page offscreen against a scripted service: they load
// without a QML warning, show what the service answered, and (with QVL_SCREENSHOT_DIR) leave a picture each.

#include "AppSession.h"
#include "Fixtures.h"
#include "PageSuite.h"
#include "PhotoMatchViewModel.h"
#include "PracticeViewModel.h"
#include "QmlHarness.h"
#include "TestPlatform.h"
#include "WrongBookModels.h"
#include "WrongBookViewModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray graded = R"({"question_id":900111,"correct":false,"correct_answer":{"value":"C"},
    "solution":{"steps":["负数是小于 0 的数。","0 既不是正数也不是负数，-2 小于 0。","所以选 C。"]},
    "wrong_item":{"wrong_item_id":31,"question_id":900111,"kp_code":"math-g7a-c1-k1","kp_name":"正数和负数",
    "state":"active","correct_streak":0,"due":true}})";

const QByteArray book = R"({"items":[
    {"wrong_item_id":31,"question_id":900111,"kp_code":"k1","kp_name":"正数和负数","state":"active",
     "correct_streak":0,"due":true,"next_review_at":"2026-12-10T08:00:00Z",
     "error_layers":{"method":"概念混淆","misconception":"把 0 当成负数","tags":["符号","0 的意义"]},
     "question":{"qtype":"single_choice","stem":{"text":"下列各数中，是负数的是（  ）"},
                 "options":[{"label":"A","text":"0"},{"label":"B","text":"2"},{"label":"C","text":"-2"}]}},
    {"wrong_item_id":32,"kp_code":"k2","kp_name":"有理数的加法","state":"active","correct_streak":1,"due":false}]})";

const QByteArray variants = R"({"wrong_item_id":31,"insufficient":false,"items":[
    {"question_id":900112,"stem":{"text":"-3、0、5 中哪个是负数？"}},{"question_id":900113}]})";

// The wrong book in a page stack, as its tab holds it, listing `entries` and the variants of entry 31.
struct WrongBookPage : QmlHarness::SessionPage {
    explicit WrongBookPage(const QByteArray &entries) : SessionPage(QSize(430, 860)) {
        platform.transport->on("GET", "/api/v1/wrong-book", FakeTransport::Reply::json(200, entries));
        platform.transport->on("GET", "/api/v1/wrong-book/31/variants",
                               FakeTransport::Reply::json(200, variants));
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
    }
    bool load() {
        return loadData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Quorvel.Core
            import Quorvel.Practice
            StackView {
                id: stack
                property AppSession session
                initialItem: WrongBookView { session: stack.session }
            })",
                        QUrl(QStringLiteral("qrc:/tests/WrongBookStack.qml")));
    }
};

// HOME and the configuration folder moved to a fresh folder while it lives: where a file dialog starts.
class FreshHome {
public:
    FreshHome() : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(".config")));
    }
    ~FreshHome() {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home, m_config;
};

// The photo-matching screen, whose "从相册选" opens its file dialog.
struct PhotoPage : QmlHarness::SessionPage {
    PhotoPage() : SessionPage(QSize(430, 860)) {}
    bool load() { return loadType(QStringLiteral("PhotoMatchView")); }
    PhotoMatchViewModel *vm() const { return viewModel<PhotoMatchViewModel>(); }
    // The dialog once "从相册选" has shown it; null when it did not come.
    QObject *openDialog() {
        if (!view->click(QStringLiteral("pickPhoto")))
            return nullptr;
        QObject *dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            dialog = view->root()->findChild<QObject *>(QStringLiteral("photoFileDialog"));
            return dialog && dialog->property("visible").toBool();
        });
        return shown ? dialog : nullptr;
    }
};

// Qt's own QML modules as the engine would find them, but without `module` (a relative path such as
// "Qt/labs/folderlistmodel"): a machine where its Debian package is missing. Holds the mirror's folder.
class HiddenModule {
public:
    HiddenModule(QQmlEngine &engine, const QString &module) {
        const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        mirror(system, m_folder.path(), module);
        QStringList paths = engine.importPathList();
        for (QString &path : paths) {
            if (path == system)
                path = m_folder.path();
        }
        engine.setImportPathList(paths);
    }

private:
    // Links every entry of `from` into `to`, except the folders on the way to `hidden`, which are mirrored
    // one level further down, and `hidden` itself, which is left out.
    static void mirror(const QString &from, const QString &to, const QString &hidden) {
        const QString first = hidden.section(u'/', 0, 0);
        for (const QString &entry : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry != first) {
                QFile::link(from + u'/' + entry, to + u'/' + entry);
            } else if (hidden.contains(u'/')) {
                QDir(to).mkdir(entry);
                mirror(from + u'/' + entry, to + u'/' + entry, hidden.section(u'/', 1));
            }
        }
    }

    QTemporaryDir m_folder;
};

// The first visible button below `root` whose text is `text`.
QQuickItem *buttonTitled(QQuickItem *root, const QString &text) {
    if (!root || !root->isVisible())
        return nullptr;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = buttonTitled(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

class TestPracticeScreens : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // A graded answer shows its result; a failure opens the alert, whatever text came with it.
    void submit_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("alert"); // empty: graded, no alert
        QTest::newRow("graded") << 200 << graded << QString();
        QTest::newRow("failed, no message")
            << 500 << QByteArray(R"({"message":""})") << "请求失败，请稍后重试";
    }
    void submit() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, alert);
        TestPlatform platform;
        platform.transport->on("POST", "/api/v1/practice/answers",
                               FakeTransport::Reply::json(status, answer));
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        AppSession session;
        QmlHarness::View view(QSize(430, 860));
        const QVariantList options{
            QVariantMap{{"hasLabel", true}, {"label", "A"}, {"hasText", true}, {"text", "0"}},
            QVariantMap{{"hasLabel", true}, {"label", "B"}, {"hasText", true}, {"text", "2"}},
            QVariantMap{{"hasLabel", true}, {"label", "C"}, {"hasText", true}, {"text", "-2"}}};
        QVERIFY2(view.loadType("PracticeView", {{"session", QVariant::fromValue(&session)},
                                                {"questionId", "9007199254740993"},
                                                {"stemText", "下列各数中，是负数的是（  ）"},
                                                {"options", options},
                                                {"source", "review"}}),
                 qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<PracticeViewModel *>();
        QCOMPARE(vm->questionId(), Q_INT64_C(9007199254740993));
        QVERIFY(view.click("option0"));
        QCOMPARE(vm->answer(), QStringLiteral("A"));
        QVERIFY(view.click("submitButton"));
        if (!alert.isEmpty()) {
            QQuickItem *shown = nullptr;
            QTRY_VERIFY((shown = QmlHarness::topModalPopup(view.window())) &&
                        QmlHarness::textsBelow(shown).contains(alert));
            QVERIFY(!vm->graded());
            return;
        }
        QTRY_VERIFY(vm->graded());
        QCOMPARE(QJsonDocument::fromJson(platform.transport->requests.last().body)["question_id"].toInteger(),
                 Q_INT64_C(9007199254740993));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(view.find("resultSection", true) && view.find("solutionSection", true));
        QVERIFY(!view.find("submitButton", true));
        QCOMPARE(view.window().activeFocusItem(), view.find("verdictRow", true));
        shoot(view, "practice-graded");
    }

    void wrongBookAndEntry() {
        WrongBookPage page(book);
        QmlHarness::View &view = *page.view;
        TestPlatform &platform = page.platform;
        QVERIFY2(page.load(), qPrintable(view.error()));
        QTRY_VERIFY(view.find("wrongItemRow", true));
        shoot(view, "wrong-book");
        QCOMPARE(platform.transport->requestsTo("/api/v1/wrong-book").first().url.query(),
                 QStringLiteral("state=active&due=false"));

        // A row's trash control, then its menu's "删除", only ask about the entry, on top: "取消" keeps it,
        // the question's "删除" deletes it.
        platform.transport->on("DELETE", "/api/v1/wrong-book/32", FakeTransport::Reply::json(204, ""));
        const auto second = [&] {
            return QmlHarness::visibleTitled(view.root(), "wrongItemRow", "有理数的加法");
        };
        const auto inOverlay = [&](const char *name) {
            return QmlHarness::findItem(view.window().contentItem(), name, true);
        };
        const auto question = [&]() -> QQuickItem * {
            QQuickItem *top = QmlHarness::topModalPopup(view.window());
            return top && top->parent()->objectName() == "wrongBookDeleteConfirm" ? top : nullptr;
        };
        QVERIFY(view.click(QmlHarness::findItem(second(), "deleteButton", true)));
        QTRY_VERIFY(question() && QmlHarness::textsBelow(question()).contains("有理数的加法"));
        QVERIFY(QmlHarness::waitAtRest(view.window())); // its opening transition has ended
        QVERIFY(view.click(inOverlay("alertButton1"))); // "取消"
        QTRY_VERIFY(!question());
        QTest::mouseClick(&view.window(), Qt::RightButton, {}, QmlHarness::centreOf(second()));
        QTRY_VERIFY(view.click(inOverlay("deleteEntry")));
        QTRY_VERIFY(question());
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(view.click(inOverlay("alertButton0"))); // "删除"
        QTRY_VERIFY(!second() && !question());
        QCOMPARE(platform.transport->count("/api/v1/wrong-book/32"), 1);

        QVERIFY(view.click(view.find("wrongItemRow", true)));
        QTRY_VERIFY(view.find("variantRow", true));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(view.find("tagsRow", true) && view.find("redoRow", true));
        shoot(view, "wrong-item");
    }

    // The error causes are sentences: on a narrow window each wraps whole, none is cut with "…".
    void errorCausesWrap() {
        const QByteArray longCauses = R"({"items":[
            {"wrong_item_id":31,"question_id":900111,"kp_code":"k1","kp_name":"正数和负数","state":"active",
             "correct_streak":0,"due":true,"error_layers":{
               "method":"把“相反意义的量”只看成文字上的对立，没有先规定哪一边为正再写出带符号的数",
               "misconception":"以为 0 也是负数，因为它比所有正数都小，所以在判断时把 0 和负数放在了一起",
               "tags":["符号","0 的意义","相反意义的量","规定正方向"]}}]})";
        WrongBookPage page(longCauses);
        QmlHarness::View &view = *page.view;
        QVERIFY2(page.load(), qPrintable(view.error()));
        QTRY_VERIFY(view.find("wrongItemRow", true));
        QVERIFY(view.click(view.find("wrongItemRow", true)));
        QTRY_VERIFY(view.find("misconceptionRow", true));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        for (const char *name : {"methodRow", "misconceptionRow", "tagsRow"}) {
            QQuickItem *row = view.find(QString::fromLatin1(name), true);
            QQuickItem *value = QmlHarness::findItem(row, QStringLiteral("formRowValue"));
            QVERIFY(value);
            QVERIFY2(!value->property("truncated").toBool(), name);
            QVERIFY2(value->property("lineCount").toInt() > 1, name);
            // The row is as tall as its lines.
            QVERIFY(row->height() >= value->height());
            QVERIFY(value->mapToItem(row, QPointF(0, value->height())).y() <= row->height());
        }
        shoot(view, "wrong-item-long-causes");
    }

    void photoMatch_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("section");
        QTest::newRow("found") << QByteArray(R"({"matched":true,"matched_by":"exact","question":
            {"question_id":901011,"stem":{"text":"下列各数中，是负数的是（  ）"},
             "options":[{"label":"A","text":"0"},{"label":"C","text":"-2"}]}})")
                               << "practiseFound";
        QTest::newRow("not found") << QByteArray(R"({"matched":false})") << "askPhotoRobot";
    }
    void photoMatch() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, section);
        TestPlatform platform;
        platform.transport->on("POST", "/api/v1/practice/questions/match",
                               FakeTransport::Reply::json(200, answer));
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        AppSession session;
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(view.loadType("PhotoMatchView", {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<PhotoMatchViewModel *>();
        vm->setStem(QStringLiteral("下列各数中，是负数的是〈 )"));
        QVERIFY(view.click("matchButton"));
        QTRY_VERIFY(vm->hasResult());
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(view.find(section, true));
        // No camera on this machine: no "拍照", the file dialog only.
        QCOMPARE(view.find("takePhoto", true) != nullptr, PhotoMatchViewModel::cameraAvailable());
        QVERIFY(view.find("pickPhoto", true));
        shoot(view, QStringLiteral("photo-") + QTest::currentDataTag());
    }

    // "从相册选" where the file dialog cannot be made (its folder list module is missing): the learner reads
    // why, the screen stays, and the button can be tried again. First of the dialog's tests: once a dialog
    // has loaded the module, the process knows it without its files.
    void albumWithoutDialogModule() {
        TestPlatform platform;
        AppSession session;
        QmlHarness::View view(QSize(430, 860));
        const HiddenModule missing(view.engine(), QStringLiteral("Qt/labs/folderlistmodel"));
        QVERIFY2(view.loadType("PhotoMatchView", {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<PhotoMatchViewModel *>();
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(view.click("pickPhoto"));
            QTRY_VERIFY(!vm->message().isEmpty());
            QCOMPARE(vm->message(),
                     QStringLiteral("相册打不开：这台电脑缺少选择图片的组件。可以先手动输入题目。"));
            QObject *alert = view.root()->findChild<QObject *>("photoAlert");
            QTRY_VERIFY(alert->property("opened").toBool());
            QVERIFY(!vm->showPicker());
            shoot(view, "photo-album-unavailable");
            QVERIFY(view.click(QmlHarness::findItem(view.window().contentItem(), "alertButton0", true)));
            QTRY_VERIFY(vm->message().isEmpty());
        }
        const QStringList warnings = takeWarnings();
        QVERIFY2(!warnings.isEmpty() && warnings.first().contains("Qt.labs.folderlistmodel"),
                 qPrintable(warnings.join('\n')));
    }

    // The file dialog starts in the learner's pictures folder, or at home where there is none: never in the
    // folder the app happened to be started from.
    void albumStartsInThePicturesFolder_data() {
        QTest::addColumn<bool>("hasPictures");
        QTest::newRow("pictures folder") << true;
        QTest::newRow("none: home") << false;
    }
    void albumStartsInThePicturesFolder() {
        QFETCH(bool, hasPictures);
        FreshHome home;
        if (hasPictures)
            QVERIFY(QDir(home.path()).mkdir("Pictures"));
        PhotoPage page;
        QVERIFY2(page.load(), qPrintable(page.view->error()));
        QObject *dialog = page.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("currentFolder").toUrl(),
                 QUrl::fromLocalFile(hasPictures ? home.filePath("Pictures") : home.path()));
    }

    // The file dialog draws an entry as chosen only once it is: a lone picture in the folder the dialog opens
    // in, or is moved to, is not drawn chosen while "打开" is disabled; a click chooses it, and "打开" opens
    // it.
    void albumMarksOnlyTheChosenPicture_data() {
        QTest::addColumn<bool>("moved");
        QTest::newRow("the pictures folder") << false;
        QTest::newRow("a folder it is moved to") << true;
    }
    void albumMarksOnlyTheChosenPicture() {
        QFETCH(bool, moved);
        FreshHome home;
        QVERIFY(QDir(home.path()).mkpath(moved ? "Pictures/more" : "Pictures"));
        const QString picture = home.filePath(moved ? "Pictures/more/question.png" : "Pictures/question.png");
        QVERIFY(Fixtures::printed(QStringLiteral("负数")).save(picture));
        if (moved)
            QVERIFY(Fixtures::printed(QStringLiteral("正数")).save(home.filePath("Pictures/a.png")));
        PhotoPage page;
        QmlHarness::View &view = *page.view;
        QVERIFY2(page.load(), qPrintable(view.error()));
        QObject *dialog = page.openDialog();
        QVERIFY(dialog);
        QSignalSpy accepted(dialog, SIGNAL(accepted()));
        QQuickItem *window = view.window().contentItem();
        const auto lone = [&] {
            QQuickItem *first = QmlHarness::findItem(window, "fileDialogDelegate0", true);
            return first && first->property("file").toUrl() == QUrl::fromLocalFile(picture) &&
                           !QmlHarness::findItem(window, "fileDialogDelegate1", true)
                       ? first
                       : nullptr;
        };
        if (moved) {
            QTRY_VERIFY(QmlHarness::findItem(window, "fileDialogDelegate1", true));
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(home.filePath("Pictures/more")));
        }
        QTRY_VERIFY(lone());
        QQuickItem *open = buttonTitled(window, QStringLiteral("Open"));
        QVERIFY(open);
        // The folder's entries in place, what is drawn chosen and what "打开" opens agree.
        QTRY_VERIFY(lone() && !lone()->property("highlighted").toBool());
        QVERIFY(!open->isEnabled());
        shoot(view, QStringLiteral("photo-album-lone-") + QTest::currentDataTag());
        // Chosen with the mouse, or with the arrow keys in the list.
        if (moved)
            QTest::keyClick(&view.window(), Qt::Key_Down);
        else
            QVERIFY(view.click(lone()));
        QTRY_VERIFY(open->isEnabled());
        QTRY_VERIFY(lone() && lone()->property("highlighted").toBool());
        QCOMPARE(lone()->property("file").toUrl(), QUrl::fromLocalFile(picture));
        QVERIFY(view.click(open));
        QTRY_COMPARE(accepted.size(), 1);
        QTRY_VERIFY(!page.vm()->showPicker());
    }

    // "从相册选" opens the file dialog; a picture picked in it with the mouse is read on this machine and its
    // text matched; without the reader's language data the learner reads why the reading failed.
    void albumPickReadsAndMatches_data() {
        QTest::addColumn<bool>("languageData");
        QTest::newRow("read-and-matched") << true;
        QTest::newRow("no-language-data") << false;
    }
    void albumPickReadsAndMatches() {
        QFETCH(bool, languageData);
        const QString stem = QStringLiteral("下列各数中，是负数的是");
        QTemporaryDir pictures;
        QVERIFY(Fixtures::printed(stem).save(pictures.filePath("question.png")));
        // The reader finds its data through the environment when the screen's own reader loads.
        QTemporaryDir noData;
        const QByteArray dataBefore = qgetenv("TESSDATA_PREFIX");
        if (!languageData)
            qputenv("TESSDATA_PREFIX", QFile::encodeName(noData.path()));
        const auto restore = qScopeGuard([&] {
            if (dataBefore.isNull())
                qunsetenv("TESSDATA_PREFIX");
            else
                qputenv("TESSDATA_PREFIX", dataBefore);
        });

        PhotoPage page;
        QmlHarness::View &view = *page.view;
        TestPlatform &platform = page.platform;
        platform.transport->on(
            "POST", "/api/v1/practice/questions/match",
            FakeTransport::Reply::json(200, R"({"matched":true,"matched_by":"exact","question":
            {"question_id":901011,"stem":{"text":"下列各数中，是负数的是（  ）"}}})"));
        QVERIFY2(page.load(), qPrintable(view.error()));
        PhotoMatchViewModel *vm = page.vm();
        QObject *dialog = page.openDialog();
        QVERIFY(dialog);
        // The learner's way to the folder is not under test: the dialog is shown it, the rest is clicks.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(pictures.path()));
        QQuickItem *window = view.window().contentItem();
        // The first row of the folder the dialog was in may show before the new folder's list replaces it:
        // the row to click is the one that shows the picture.
        const QUrl question = QUrl::fromLocalFile(pictures.filePath("question.png"));
        const auto row = [&] {
            QQuickItem *first = QmlHarness::findItem(window, "fileDialogDelegate0", true);
            return first && first->property("file").toUrl() == question ? first : nullptr;
        };
        QTRY_VERIFY(row());
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        shoot(view, "photo-album-dialog");
        QVERIFY(view.click(row()));
        QVERIFY(view.click(buttonTitled(window, QStringLiteral("Open"))));
        QTRY_VERIFY(!vm->showPicker());
        QTRY_VERIFY_WITH_TIMEOUT(!vm->recognizing(), 180000); // a loaded machine reads slowly
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        shoot(view, QStringLiteral("photo-album-") + QTest::currentDataTag());
        if (languageData) {
            QVERIFY2(vm->message().isEmpty(), qPrintable(vm->message()));
            QVERIFY(vm->stem().contains(QStringLiteral("负数")));
            QCOMPARE(platform.transport->requests.size(), 1);
            QVERIFY(view.find("practiseFound", true));
        } else {
            QCOMPARE(vm->message(),
                     QStringLiteral("识别失败：本机缺少文字识别的语言数据（简体中文和英文），无法读取图片"));
            QVERIFY(!view.find("readingSpinner", true));
            QVERIFY(platform.transport->requests.isEmpty());
        }
    }

    // The camera picker is made only on a machine with a camera; here it must at least be well formed.
    void cameraPickerLoads() {
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import Quorvel.Practice
            Item {
                Loader { id: sheet; source: "qrc:/qt/qml/Quorvel/Practice/CameraPicker.qml" }
                property bool ready: sheet.status === Loader.Ready
            })"),
                 qPrintable(view.error()));
        QTRY_VERIFY(view.root()->property("ready").toBool());
    }

    // The wrong book with 1 000 entries: from the answer's arrival to the first frame showing its rows.
    void thousandEntriesFirstFrame() {
        QJsonArray items;
        for (int i = 0; i < 1000; ++i) {
            items.append(QJsonObject{
                {"wrong_item_id", 1000 + i},
                {"question_id", 900000 + i},
                {"kp_code", "k"},
                {"kp_name", QStringLiteral("知识点 %1").arg(i)},
                {"state", "active"},
                {"correct_streak", i % 3},
                {"due", i % 2 == 0},
                {"question",
                 QJsonObject{
                     {"stem",
                      QJsonObject{{"text", QStringLiteral("第 %1 题：解方程 %1x + 3 = 7").arg(i)}}}}}});
        }
        const QByteArray body = QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
        TestPlatform platform;
        auto hold = std::make_shared<Completion>();
        platform.transport->on("GET", "/api/v1/wrong-book", FakeTransport::Reply::json(200, body).after(0));
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        AppSession session;
        QmlHarness::View view(QSize(430, 860));
        QElapsedTimer timer;
        qint64 rowsAt = 0;
        QBENCHMARK_ONCE {
            timer.start();
            QVERIFY2(view.loadType("WrongBookView", {{"session", QVariant::fromValue(&session)}}),
                     qPrintable(view.error()));
            auto *vm = view.root()->property("viewModel").value<WrongBookViewModel *>();
            QTRY_VERIFY_WITH_TIMEOUT(vm->items().rowCount() == 1000, 60000);
            rowsAt = timer.elapsed();
            QSignalSpy frames(&view.window(), &QQuickWindow::frameSwapped);
            view.window().update();
            QTRY_VERIFY(frames.count() > 0);
        }
        qInfo("1000 entries: rows in the model after %lld ms, first frame with them after %lld ms", rowsAt,
              timer.elapsed());
    }
};

QTEST_MAIN(TestPracticeScreens)
#include "tst_practicescreens.moc"
