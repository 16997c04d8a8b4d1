// The onboarding form kit loaded offscreen: every piece loads without a QML warning, the header's top line
// and the step bar, the field's limit against an input method's composition, the minutes picker, the stars,
// the bottom bar while busy, and (with QVL_SCREENSHOT_DIR) a picture of all of them together.
#include "PageSuite.h"

#include <QInputMethodEvent>
#include <QQuickItem>
#include <QTest>

namespace {

// Walks the tree depth first, root before its children, and returns every item whose objectName
// matches, so callers can count repeated pieces such as step segments or preset chips. A null root
// yields an empty list, and with visibleOnly a hidden item stops the descent, so nothing beneath
// it is returned.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name, bool visibleOnly = true) {
    QList<QQuickItem *> found;
    if (!root || (visibleOnly && !root->isVisible()))
        return found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << itemsNamed(child, name, visibleOnly);
    return found;
}

// Builds a whole QML document: the imports, then a Rectangle with id scene, then `properties`,
// then `body`. The properties come before the body so that bindings and handlers in the body can
// read and write scene.value, scene.taps and the like. An empty `properties` leaves only a blank
// line.
QByteArray scene(const QByteArray &body, const QByteArray &properties = {}) {
    return "import QtQuick\nimport QtQuick.Layouts\nimport Quorvel.Ui\nimport Quorvel.Onboarding\n"
           "Rectangle {\n    id: scene\n    color: Theme.brandMist\n" +
           properties + "\n" + body + "\n}\n";
}

// Composes `preedit` in the entry, as a pinyin input method does while the learner picks a candidate.
void compose(QQuickItem *input, const QString &preedit) {
    // The event carries a preedit string and no attributes, so the entry should show it as
    // preeditText while its committed text stays as it was.
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(input, &event);
}

// Ends the composition by committing `text`.
void commitText(QQuickItem *input, const QString &text) {
    // A default event that sets only a commit string ends any composition and inserts `text` at
    // the cursor, as choosing a candidate or pasting would.
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(input, &event);
}

} // namespace

// Each slot loads its own QmlHarness::View, and screenshots are taken with shoot() from the
// PageSuite base.
class TestOnbKitViews : public QmlHarness::PageSuite {
    Q_OBJECT

    bool show(QmlHarness::View &view, const QByteArray &qml) { return view.loadData(qml); }

private Q_SLOTS:
    // Each piece alone, with its inputs given and with only the required ones.
    void loadsWithoutWarnings_data() {
        // Each row is the QML of one piece, starting with its type name and an opening brace that
        // loadsWithoutWarnings edits.
        QTest::addColumn<QByteArray>("piece");
        QTest::newRow("header with badge")
            << QByteArray(R"(OnbHeader { step: 0; total: 4; badge: "约 1 分钟 · 都可随时修改"
                icon: "person.text.rectangle"; title: "完善学习资料"; subtitle: "告诉伙伴你的年级和教材，讲解会更贴合你。" })");
        // The bare rows give no properties, so the piece must load on its defaults alone.
        QTest::newRow("header, bare") << QByteArray("OnbHeader {}");
        QTest::newRow("step bar") << QByteArray("OnbStepBar { step: 2; total: 5 }");
        // A total of zero is the edge case where the bar has no segments to draw.
        QTest::newRow("step bar without steps") << QByteArray("OnbStepBar { step: 1; total: 0 }");
        QTest::newRow("card") << QByteArray(
            R"(OnbCard { title: "我是"; trailing: "选填"; hint: "提示"; Text { text: "内容" } })");
        QTest::newRow("card, bare") << QByteArray("OnbCard {}");
        QTest::newRow("option tile") << QByteArray(
            R"(OnbOptionTile { icon: "book.fill"; title: "提分"; subtitle: "考试"; selected: true })");
        QTest::newRow("option tile, bare") << QByteArray("OnbOptionTile {}");
        QTest::newRow("compact tile") << QByteArray(R"(OnbCompactTile { icon: "book.fill"; title: "学生" })");
        QTest::newRow("chip") << QByteArray(R"(OnbChip { title: "初一"; selected: true; compact: true })");
        QTest::newRow("field") << QByteArray(
            R"(OnbField { icon: "pencil"; placeholder: "学校名称"; limit: 40 })");
        QTest::newRow("minutes picker")
            << QByteArray(R"(OnbMinutesPicker { value: 30; range: [10, 120]; step: 5; presets: [20, 30] })");
        QTest::newRow("minutes picker, bare") << QByteArray("OnbMinutesPicker {}");
        QTest::newRow("star row") << QByteArray(R"(OnbStarRow { icon: "function"; name: "函数"; score: 3 })");
        QTest::newRow("bottom bar") << QByteArray(
            R"(OnbBottomBar { primary: "保存"; secondary: "以后再说" })");
        QTest::newRow("bottom bar, busy") << QByteArray(R"(OnbBottomBar { primary: "保存"; busy: true })");
    }
    void loadsWithoutWarnings() {
        // `replace` changes the fetched copy in place. It edits every '{' and not just the first
        // one, so nested objects such as the card's Text also get the name and the 360 width.
        QFETCH(QByteArray, piece);
        QmlHarness::View view(QSize(390, 400));
        QVERIFY2(show(view, scene(piece.replace("{", "{ objectName: \"piece\"; width: 360;"))),
                 qPrintable(view.error()));
        // The lookup relies on the injected objectName, and fails if the piece's root item did not
        // get it.
        QQuickItem *item = view.find(QStringLiteral("piece"));
        QVERIFY(item);
        // A NaN height compares false here, so this fails on a layout that never resolved and not
        // only on a negative height.
        QVERIFY(item->implicitHeight() >= 0);
        // Waits until the harness reports the window at rest. The row passes only if that wait
        // succeeds.
        QVERIFY(QmlHarness::waitAtRest(view.window()));
    }

    // The mouse wheel scrolls a region menu taller than its room, notch by notch both ways, as the arrow keys
    // do, where the picker lies in a sheet; the menu stays open.
    void regionMenuScrollsByWheel() {
        QmlHarness::View view(QSize(430, 800));
        QVERIFY2(show(view, scene(R"(BottomSheet {
                objectName: "sheet"
                OnbRegionPicker { x: 20; y: 20; width: 360 }
            })")),
                 qPrintable(view.error()));
        // Searched from the scene root with findChild, because the sheet is looked up as a QObject
        // and is opened through its own open() method.
        auto *sheet = view.root()->findChild<QObject *>(QStringLiteral("sheet"));
        QMetaObject::invokeMethod(sheet, "open");
        // Polled, because opening can take an animation before `opened` turns true.
        QTRY_VERIFY(sheet->property("opened").toBool());
        // Searched from the window's content item rather than the scene root, which also reaches
        // items placed outside the scene's tree. The true argument matches the visible-only
        // lookups elsewhere.
        QQuickItem *label =
            QmlHarness::findItem(view.window().contentItem(), QStringLiteral("provinceMenu"), true);
        QVERIFY(label);
        // Lets the sheet finish moving before the click, so the click lands where the label is at
        // rest.
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(view.click(label));
        auto *menu = view.root()->findChild<QObject *>(QStringLiteral("provinceMenuPopup"));
        QVERIFY(menu);
        // The popup's contentItem is read as a flickable list: the test uses its contentHeight,
        // contentY and moving.
        QTRY_VERIFY(menu->property("opened").toBool());
        auto *list = menu->property("contentItem").value<QQuickItem *>();
        // The list must have more than 100 px of hidden content, so three notches have room to
        // move it by the 60 px checked below.
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 100);
        // The inner void lambda is needed because QTRY_VERIFY returns from its enclosing function
        // on failure, which a lambda returning qreal cannot do. A failure is still recorded, and
        // contentY is read afterwards.
        const auto settledAt = [&] {
            [&] { QTRY_VERIFY(!list->property("moving").toBool()); }();
            return list->property("contentY").toReal();
        };
        const qreal top = settledAt();
        const QPointF at = QmlHarness::centreOf(list);
        // Turns the wheel at the list's centre, then waits for the window to come to rest before
        // the position is read.
        const auto turn = [&](int notches) {
            QmlHarness::turnWheel(view.window(), at, notches);
            QVERIFY(QmlHarness::waitAtRest(view.window()));
        };
        // Negative notches are expected to move the content down, raising contentY by more than 60
        // px from the top position.
        turn(-3);
        const qreal down = settledAt();
        QVERIFY2(down > top + 60, qPrintable(QStringLiteral("%1 -> %2").arg(top).arg(down)));
        // A single notch back must lower contentY again, though not necessarily all the way to the
        // top.
        turn(1);
        const qreal up = settledAt();
        QVERIFY2(up < down, qPrintable(QStringLiteral("%1 -> %2").arg(down).arg(up)));
        // The wheel must not close the menu.
        QVERIFY(menu->property("opened").toBool());
    }

    // The header's top line and the bar's segments as drawn.
    void headerAndStepBar_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("badgeShown");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("lit");
        // The rows show the rules. With step below 1 or total 0, there is no bar and no counter.
        // The badge is shown only when it is non-empty and there is no bar. The lit count stops at
        // total, while the counter keeps the raw step: 6 of 5 shows 5 lit segments and "6/5".
        QTest::addColumn<QString>("counter"); // empty: no counter shown
        QTest::newRow("sheet") << 0 << 4 << "约 1 分钟 · 都可随时修改" << true << 0 << 0 << "";
        QTest::newRow("intro without badge") << 0 << 4 << "" << false << 0 << 0 << "";
        QTest::newRow("negative step") << -1 << 4 << "徽标" << true << 0 << 0 << "";
        QTest::newRow("step 2 of 4") << 2 << 4 << "徽标" << false << 4 << 2 << "2/4";
        QTest::newRow("past the total") << 6 << 5 << "" << false << 5 << 5 << "6/5";
        QTest::newRow("one step") << 1 << 1 << "" << false << 1 << 1 << "1/1";
        QTest::newRow("no steps") << 1 << 0 << "" << false << 0 << 0 << "";
    }
    void headerAndStepBar() {
        QFETCH(int, step);
        QFETCH(int, total);
        QFETCH(QString, badge);
        QFETCH(bool, badgeShown);
        QFETCH(int, segments);
        QFETCH(int, lit);
        QFETCH(QString, counter);
        QmlHarness::View view(QSize(390, 220));
        // The step, the total and the badge are put into the QML text with arg(), so an empty
        // badge becomes badge: "".
        QVERIFY2(show(view, scene(QStringLiteral(R"(OnbHeader { objectName: "header"; width: 390
                step: %1; total: %2; badge: "%3"; icon: "flag.checkered"; title: "目标"; subtitle: "说明" })")
                                      .arg(step)
                                      .arg(total)
                                      .arg(badge)
                                      .toUtf8())),
                 qPrintable(view.error()));
        QQuickItem *header = view.find(QStringLiteral("header"));
        // A null result from the lookup stands for "not shown", and it is compared directly with
        // badgeShown.
        QCOMPARE(view.find(QStringLiteral("headerBadge"), true) != nullptr, badgeShown);
        // Only visible segments are counted, so hidden segment items do not add to the count.
        const QList<QQuickItem *> shown = itemsNamed(header, QStringLiteral("stepSegment"));
        QCOMPARE(shown.size(), segments);
        // Polled, because a segment's opacity may still be animating. Opacity above 0.9 counts as
        // lit. count_if returns a signed difference, hence the qsizetype cast that lets QCOMPARE
        // match the types.
        QTRY_COMPARE(
            std::count_if(shown.begin(), shown.end(), [](QQuickItem *s) { return s->opacity() > 0.9; }),
            qsizetype(lit));
        QQuickItem *counterText = view.find(QStringLiteral("stepCounter"), true);
        // An absent counter reads as an empty string, so it matches the data's empty column.
        QCOMPARE(counterText ? counterText->property("text").toString() : QString(), counter);
        // With 4 segments across 390 px, each segment must be within 1 px of the first and wider
        // than zero.
        if (segments > 0) {
            // The segments share the row equally.
            for (QQuickItem *segment : shown)
                QVERIFY(qAbs(segment->width() - shown.first()->width()) <= 1);
            QVERIFY(shown.first()->width() > 0);
        }
    }

    // The caller writes back what the field hands it; the entry shows the composition whole and cuts only
    // what was committed.
    void fieldLimitsCommittedTextOnly() {
        QmlHarness::View view(QSize(390, 120));
        // The field is controlled: it shows scene.value, and every edit goes back through
        // onEdited. The edits counter shows whether an edit was sent.
        QVERIFY2(show(view, scene(R"(OnbField { objectName: "field"; x: 15; y: 20; width: 360
                icon: "person.crop.circle"; placeholder: "昵称"; limit: 8
                text: scene.value; onEdited: text => { scene.value = text; scene.edits += 1 } })",
                                  "property string value: \"\"\nproperty int edits: 0")),
                 qPrintable(view.error()));
        QQuickItem *input = view.find(QStringLiteral("onbFieldInput"));
        QVERIFY(input);
        // Gives the entry focus, as it has while the learner types.
        QMetaObject::invokeMethod(input, "forceActiveFocus");
        QObject *root = view.root();
        // The clear button is not shown while the value is empty.
        QVERIFY(!view.find(QStringLiteral("onbFieldClear"), true));

        // Pasting past the limit keeps the beginning.
        commitText(input, QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(root->property("value").toString(), QStringLiteral("一二三四五六七八"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("一二三四五六七八"));
        QVERIFY(view.find(QStringLiteral("onbFieldClear"), true));

        // At seven characters a composition of several letters is shown whole: nothing is cut or sent.
        root->setProperty("value", QStringLiteral("一二三四五六七"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("一二三四五六七"));
        // Taken before composing, so the check below proves the composition sent no edit.
        const int edits = root->property("edits").toInt();
        // Seven characters plus five composed letters would make 12, over the limit of 8. The
        // whole preedit must still show, and the committed text must stay unchanged.
        compose(input, QStringLiteral("nihao"));
        QCOMPARE(input->property("preeditText").toString(), QStringLiteral("nihao"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("一二三四五六七"));
        QCOMPARE(root->property("edits").toInt(), edits);
        // Choosing the candidate commits two characters, of which one fits.
        commitText(input, QStringLiteral("你好"));
        QCOMPARE(input->property("preeditText").toString(), QString());
        QCOMPARE(root->property("value").toString(), QStringLiteral("一二三四五六七你"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("一二三四五六七你"));

        // A family emoji is one character.
        root->setProperty("value", QStringLiteral("一二三四五六七"));
        // The family emoji is 11 UTF-16 code units but counts as one character. With seven before
        // it, the limit of 8 keeps the family and drops the flag, so the limit counts graphemes
        // rather than code units.
        commitText(input, QStringLiteral("👨‍👩‍👧‍👦🇨🇳"));
        QCOMPARE(root->property("value").toString(),
                 QStringLiteral("一二三四五六七👨‍👩‍👧‍👦"));

        // The clear button empties the value and goes away.
        QVERIFY(view.click(QStringLiteral("onbFieldClear")));
        QCOMPARE(root->property("value").toString(), QString());
        QCOMPARE(input->property("text").toString(), QString());
        // Polled, so any transition that hides the button can finish.
        QTRY_VERIFY(!view.find(QStringLiteral("onbFieldClear"), true));
    }

    // A text from the caller over the limit stays until the learner edits it; the edit keeps its beginning.
    void fieldStartingText() {
        QmlHarness::View view(QSize(390, 120));
        QVERIFY2(show(view, scene(R"(OnbField { objectName: "field"; width: 360; limit: 4
                text: scene.value; onEdited: text => scene.value = text })",
                                  "property string value: \"abcdefg\"")),
                 qPrintable(view.error()));
        QQuickItem *input = view.find(QStringLiteral("onbFieldInput"));
        QObject *root = view.root();
        // The starting text of 7 characters, over the limit of 4, is shown whole, and the caller's
        // value is not rewritten.
        QCOMPARE(input->property("text").toString(), QStringLiteral("abcdefg"));
        QCOMPARE(root->property("value").toString(), QStringLiteral("abcdefg"));
        // A later outside change that is also over the limit is shown uncut as well.
        root->setProperty("value", QStringLiteral("123456"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("123456"));
        QMetaObject::invokeMethod(input, "forceActiveFocus");
        // Places the cursor after the sixth character, so the commit appends at the end.
        input->setProperty("cursorPosition", 6);
        // The edit makes "1234567", and the limit of 4 keeps its beginning, "1234".
        commitText(input, QStringLiteral("7"));
        QCOMPARE(root->property("value").toString(), QStringLiteral("1234"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("1234"));
    }

    void minutesPicker() {
        QmlHarness::View view(QSize(390, 200));
        // The picker shows scene.value and reports changes through onValueEdited. Range 10–120
        // with step 5 sets the slider's grid.
        QVERIFY2(show(view, scene(R"(OnbMinutesPicker { objectName: "picker"; x: 15; y: 20; width: 360
                value: scene.value; range: [10, 120]; step: 5; unit: "天"; presets: [20, 30, 45, 60, 90]
                onValueEdited: value => scene.value = value })",
                                  "property real value: 30")),
                 qPrintable(view.error()));
        QObject *root = view.root();
        // Collects the titles of the visible preset chips that are selected, so the checks can see
        // which chip matches the current value.
        auto selectedPresets = [&] {
            QStringList titles;
            for (QQuickItem *chip : itemsNamed(view.root(), QStringLiteral("minutesPreset"))) {
                if (chip->property("selected").toBool())
                    titles << chip->property("title").toString();
            }
            return titles;
        };
        // A value of 30 equals a preset, so exactly that one chip is selected.
        QCOMPARE(selectedPresets(), QStringList{"30"});
        // The unit "天" is shown after the fixed word, giving "分钟 / 天".
        QCOMPARE(view.find(QStringLiteral("minutesUnit"))->property("text").toString(),
                 QStringLiteral("分钟 / 天"));
        QCOMPARE(view.find(QStringLiteral("minutesBadge"))->property("text").toString(),
                 QStringLiteral("适中"));

        // The preset is found by its title instead of its position in the row.
        for (QQuickItem *chip : itemsNamed(view.root(), QStringLiteral("minutesPreset"))) {
            if (chip->property("title").toString() == QLatin1String("90"))
                QVERIFY(view.click(chip));
        }
        // The value arrives through onValueEdited, and the number and badge text then follow the
        // new value.
        QCOMPARE(root->property("value").toDouble(), 90.0);
        QCOMPARE(selectedPresets(), QStringList{"90"});
        QCOMPARE(view.find(QStringLiteral("minutesNumber"))->property("text").toString(),
                 QStringLiteral("90"));
        QCOMPARE(view.find(QStringLiteral("minutesBadge"))->property("text").toString(),
                 QStringLiteral("冲刺"));

        // A press on the slider lands on a whole step.
        QQuickItem *slider = view.find(QStringLiteral("minutesSlider"));
        // The press falls at 33% of the track: 10 + 0.33 × 110 ≈ 46. The window of 40–55 leaves
        // room for the slider's insets.
        const QPointF at = slider->mapToScene(QPointF(slider->width() * 0.33, slider->height() / 2));
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, at.toPoint());
        const double value = root->property("value").toDouble();
        QVERIFY2(value >= 40 && value <= 55, qPrintable(QString::number(value)));
        // A remainder of zero means the value is a whole multiple of 5, which matches the step
        // grid starting at 10.
        QCOMPARE(std::fmod(value, 5.0), 0.0);
        // A preset is selected only on an exact match, so 45 selects its chip and 40, 50 or 55
        // select none.
        QCOMPARE(selectedPresets(), value == 45 ? QStringList{"45"} : QStringList{});
    }

    void starRow() {
        QmlHarness::View view(QSize(390, 80));
        QVERIFY2(show(view, scene(R"(OnbStarRow { objectName: "row"; x: 15; y: 16; width: 360
                icon: "function"; name: "函数"; score: scene.score; onScoreEdited: score => scene.score = score })",
                                  "property int score: 0")),
                 qPrintable(view.error()));
        QObject *root = view.root();
        // Counts the visible star symbols drawn filled. The other stars are assumed to use a
        // different symbol name.
        auto filled = [&] {
            int count = 0;
            for (QQuickItem *star : itemsNamed(view.root(), QStringLiteral("starSymbol")))
                count += star->property("symbol").toString() == QLatin1String("star.fill") ? 1 : 0;
            return count;
        };
        // A score of zero leaves every star empty and shows the lowest level word.
        QCOMPARE(filled(), 0);
        QCOMPARE(view.find(QStringLiteral("levelWord"))->property("text").toString(),
                 QStringLiteral("还很陌生"));
        // The click only reports the new score. The stars fill because the handler writes 3 back
        // into the bound score.
        QVERIFY(view.click(QStringLiteral("star3")));
        QCOMPARE(root->property("score").toInt(), 3);
        QCOMPARE(filled(), 3);
        QCOMPARE(view.find(QStringLiteral("levelWord"))->property("text").toString(),
                 QStringLiteral("基本会了"));
        // Clicking a higher star replaces the score, so all five fill and the level word changes
        // again.
        QVERIFY(view.click(QStringLiteral("star5")));
        QCOMPARE(filled(), 5);
        QCOMPARE(view.find(QStringLiteral("levelWord"))->property("text").toString(),
                 QStringLiteral("非常拿手"));
    }

    // A tap only reports; the look follows the caller's `selected`.
    void tilesReportTaps() {
        QmlHarness::View view(QSize(390, 260));
        QVERIFY2(show(view, scene(R"(
    ColumnLayout {
        x: 15; y: 15; width: 360
        OnbOptionTile { objectName: "option"; Layout.fillWidth: true; icon: "flag.checkered"; title: "提分"
            onAction: scene.taps += 1 }
        OnbCompactTile { objectName: "compact"; Layout.fillWidth: true; icon: "book.fill"; title: "学生"
            onAction: scene.taps += 10 }
        OnbChip { objectName: "chip"; Layout.fillWidth: true; title: "初一"; onAction: scene.taps += 100 }
    })",
                                  "property int taps: 0")),
                 qPrintable(view.error()));
        // Each piece adds a different power of ten, so a total of 111 proves that every handler
        // fired exactly once and that no tap reached another handler.
        for (const char *name : {"option", "compact", "chip"})
            QVERIFY(view.click(view.find(QString::fromLatin1(name))));
        QCOMPARE(view.root()->property("taps").toInt(), 111);
        // No handler sets `selected`, so it must stay false after the taps.
        for (const char *name : {"option", "compact", "chip"})
            QVERIFY(!view.find(QString::fromLatin1(name))->property("selected").toBool());
        // The option tile has no subtitle, so its subtitle item is not shown.
        QVERIFY(!view.find(QStringLiteral("optionTileSubtitle"), true));
    }

    void bottomBar_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("secondary");
        // The sum tells which buttons fired: 11 for both, 1 for the primary only, and 0 when busy
        // blocks both.
        QTest::addColumn<int>("taps"); // primary 1, secondary 10
        QTest::newRow("idle") << false << "以后再说" << 11;
        QTest::newRow("busy: neither reacts") << true << "以后再说" << 0;
        QTest::newRow("no secondary") << false << "" << 1;
    }
    void bottomBar() {
        QFETCH(bool, busy);
        QFETCH(QString, secondary);
        QFETCH(int, taps);
        QmlHarness::View view(QSize(390, 140));
        // The two-argument arg() fills %1 with the secondary text and %2 with the busy flag in one
        // pass.
        QVERIFY2(show(view, scene(QStringLiteral(R"(OnbBottomBar { objectName: "bar"; width: 390
                primary: "保存"; secondary: "%1"; busy: %2
                onPrimaryAction: scene.taps += 1; onSecondaryAction: scene.taps += 10 })")
                                      .arg(secondary, busy ? "true" : "false")
                                      .toUtf8(),
                                  "property int taps: 0")),
                 qPrintable(view.error()));
        // The spinner is shown exactly when busy.
        QCOMPARE(view.find(QStringLiteral("primarySpinner"), true) != nullptr, busy);
        QQuickItem *secondaryButton = view.find(QStringLiteral("secondaryButton"), true);
        // The secondary button exists only for a non-empty secondary text.
        QCOMPARE(secondaryButton != nullptr, !secondary.isEmpty());
        // The click must succeed even while busy. Only the taps total shows whether the handler
        // ran.
        QVERIFY(view.click(QStringLiteral("primaryButton")));
        if (secondaryButton)
            QVERIFY(view.click(secondaryButton));
        // When busy, both clicks landed but neither handler ran, so the total stays 0.
        QCOMPARE(view.root()->property("taps").toInt(), taps);
    }

    // Every piece on one page, as the profile sheet and the questionnaire combine them.
    void gallery() {
        // The view size comes from the harness's screenshotSize, which is given 390×2000 as the
        // starting size.
        QmlHarness::View view(QmlHarness::screenshotSize(QSize(390, 2000)));
        // The Flickable takes its content height from the column's implicit height, so the whole
        // page is measured.
        QVERIFY2(show(view, scene(R"(
    Flickable {
        anchors.fill: parent
        contentHeight: page.implicitHeight
        ColumnLayout {
            id: page
            width: parent.width
            spacing: 16
            OnbHeader {
                Layout.fillWidth: true
                step: 0; total: 4; badge: "约 1 分钟 · 都可随时修改"; icon: "person.text.rectangle"
                title: "完善学习资料"; subtitle: "告诉伙伴你的年级和教材，讲解会更贴合你。"
            }
            OnbHeader {
                Layout.fillWidth: true
                step: 2; total: 4; icon: "flag.checkered"; title: "学习目标"
                subtitle: "选一个最想达成的目标，伙伴会按它安排每周的练习，之后随时可以在设置里调整。"
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                spacing: 16
                OnbCard {
                    Layout.fillWidth: true
                    title: "我是"
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        OnbCompactTile { Layout.fillWidth: true; icon: "backpack.fill"; title: "学生"; selected: true }
                        OnbCompactTile { Layout.fillWidth: true; icon: "book.fill"; title: "社会学习者" }
                        OnbCompactTile { Layout.fillWidth: true; icon: "graduationcap.fill"; title: "老师" }
                    }
                    OnbField {
                        Layout.fillWidth: true
                        icon: "person.crop.circle"; placeholder: "昵称（1–8 个汉字、字母或数字）"; limit: 8
                    }
                }
                OnbCard {
                    Layout.fillWidth: true
                    title: "当前年级"; trailing: "初一"; hint: "伙伴会按这个年级学过的知识来讲，不会一下讲太深。"
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 3; columnSpacing: 8; rowSpacing: 8
                        OnbChip { Layout.fillWidth: true; Layout.preferredWidth: 1; title: "初一"; selected: true }
                        OnbChip { Layout.fillWidth: true; Layout.preferredWidth: 1; title: "初二" }
                        OnbChip { Layout.fillWidth: true; Layout.preferredWidth: 1; title: "初三" }
                    }
                }
                OnbCard {
                    Layout.fillWidth: true
                    title: "地区和学校"; trailing: "选填"
                    OnbField { Layout.fillWidth: true; icon: "building.columns"; placeholder: "学校名称"; text: "第一中学"; limit: 40 }
                }
                OnbCard {
                    Layout.fillWidth: true
                    title: "每天想学多久"; hint: "到时间伙伴会提醒你休息，随时可以在设置里改。"
                    OnbMinutesPicker {
                        Layout.fillWidth: true
                        value: 45; range: [10, 120]; step: 5; unit: "天"; presets: [20, 30, 45, 60, 90]
                    }
                }
                OnbCard {
                    Layout.fillWidth: true
                    title: "每周目标"
                    OnbMinutesPicker {
                        Layout.fillWidth: true
                        value: 150; range: [30, 600]; step: 30; unit: "周"; presets: [60, 120, 180, 300]
                    }
                }
                OnbCard {
                    Layout.fillWidth: true
                    OnbOptionTile { Layout.fillWidth: true; icon: "chart.bar"; title: "提高成绩"; subtitle: "考试分数更上一层"; selected: true }
                    OnbOptionTile { Layout.fillWidth: true; icon: "lightbulb.fill"; title: "培养兴趣" }
                    OnbStarRow { Layout.fillWidth: true; icon: "function"; name: "函数"; score: 3 }
                    OnbStarRow { Layout.fillWidth: true; icon: "atom"; name: "几何"; score: 0 }
                }
            }
            OnbBottomBar { Layout.fillWidth: true; primary: "保存"; secondary: "以后再说" }
            OnbBottomBar { Layout.fillWidth: true; primary: "保存"; secondary: "以后再说"; busy: true }
        }
    })")),
                 qPrintable(view.error()));
        // Waits for the window to come to rest before the picture, so that animations, such as the
        // busy spinner or segment fades, are settled.
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        // The picture is taken through the base suite under the name "onboarding-kit".
        shoot(view, QStringLiteral("onboarding-kit"));
    }
};

// QTEST_MAIN supplies main() and runs every private slot in order. The moc include below is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestOnbKitViews)
#include "tst_onbkitviews.moc"
