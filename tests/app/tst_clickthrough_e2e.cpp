// The whole app clicked through as a learner does it, in the app's own window (QuorvelApp: Main.qml around
// the root view) against the local stand-in, offscreen: every step is a real mouse click, key press, wheel
// turn or typed text sent to the window at the place where the item is drawn, never a view-model call. The
// walk starts signed out, signs in with the development code, turns the birth-month wheels, answers the
// first-run questions with their pickers, then goes through every tab and every screen pushed from them,
// opening their menus, pickers, sheets, dialogs (the file dialog included, a picture picked in it) and
// links, switches the dark scheme on and walks on in it. After each step it checks what the learner must see
// now: found is not enough, it lies on screen (scrolled to where it scrolls), nothing is drawn over it (no
// popup, bar or card), and its words read clearly against what is under them. Between the happy steps lie the
// failures a learner can meet: the stand-in answering 500 on every tab and pushed page that loads (a load's
// failure said where its content would be, and "重新加载" bringing it once the stand-in answers), a wrong
// code, a desktop with no browser or dialler, the rest notice arriving over an open alert. Any warning the
// run prints (QML's above all) fails the walk.
//
// The steps are one table, in the order the learner takes them; QVL_SCREENSHOT_DIR saves a picture of each.
#include "AccessibleControls.h"
#include "AppFonts.h"
#include "AppSession.h"
#include "ContrastCheck.h"
#include "DevServer.h"
#include "Fixtures.h"
#include "LearningContent.h"
#include "LinkRecorder.h"
#include "LocalAppStore.h"
#include "LocalService.h"
#include "MainGateViewModel.h"
#include "Platform.h"
#include "PurchaseConfirmation.h"
#include "QmlHarness.h"
#include "QtTexts.h"
#include "QuorvelApp.h"
#include "RealNetwork.h"
#include "RobotStore.h"
#include "TestPlatform.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QKeySequence>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimeZone>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <memory>

namespace {

// The network, the stand-in and rendering on a loaded machine: generous, since every wait ends as soon as
// what it waits for is there.
constexpr int kWait = 20000;
// Reading a picture on this machine takes seconds on an idle one.
constexpr int kReadWait = 120000;

const QString kPhone = QStringLiteral("13800138551");
const QString kSmsPath = QStringLiteral("/api/v1/sms/code");
// What the stand-in says with a failure it was told to give (500), in the alert or note of the screen.
const QString kServerFailed = QStringLiteral("服务器内部错误，请稍后重试");
// What a screen says where the service's pages call any failed status a bad answer.
const QString kBadResponse = QStringLiteral("服务器响应异常");
// A crisis card whose help lines are written as a service may write them: full-width digits, a note after
// the number, letters in it.
const QByteArray kHelpLinesAsWritten =
    "event: crisis\n"
    R"(data: {"text":"请马上联系信任的大人。","hotlines":[{"name":"全国心理援助热线","number":"12356"},)"
    R"({"name":"青少年热线","number":"１２３５５"},{"name":"希望热线","number":"400-161-9995（24小时）"},)"
    R"({"name":"字母热线","number":"400-ABC-1234"}]})"
    "\n\nevent: done\n"
    R"(data: {"model":"quorvel-dev","degraded":false,"language":"zh-CN"})"
    "\n\n";
// The button under a load's failure, in the place of what did not load.
const QString kReload = QStringLiteral("重新加载");

// ---------------------------------------------------------------------------------------------------------
// What the run prints. Every warning, critical and fatal message is kept, from QML or not; the two lines of
// noise below are what the platform says about a headless machine, never about the app.

QMutex messagesMutex;
QStringList recordedMessages;
QtMessageHandler previousHandler = nullptr;

bool benign(const QString &message) {
    // A machine without a runtime directory or a sound server (a CI box) says so; speech and media then stay
    // off, which the walk does not need.
    static const QRegularExpression noise(QStringLiteral(
        "^(QStandardPaths: XDG_RUNTIME_DIR not set|PulseAudioService: pa_context_connect\\(\\) failed)"));
    return noise.match(message).hasMatch();
}

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg && !benign(message)) {
        const QMutexLocker lock(&messagesMutex);
        recordedMessages << QStringLiteral("[%1] %2").arg(
            QString::fromLatin1(context.category ? context.category : ""), message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// ---------------------------------------------------------------------------------------------------------
// Finding what the learner sees.

QRectF sceneRect(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of the window where `item` can be seen: the window clipped by every clipping ancestor.
QRectF viewportOf(const QQuickItem *item, const QQuickWindow *window) {
    QRectF view(QPointF(0, 0), QSizeF(window->size()));
    // A list or page that does not clip still shows its content only within its bounds: what lies past them
    // is under the bars beside it.
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() || up->inherits("QQuickFlickable"))
            view &= up->mapRectToScene(up->clipRect());
    return view;
}

bool onScreen(const QQuickItem *item, const QQuickWindow *window) {
    const QRectF place = sceneRect(item);
    return place.width() > 0 && place.height() > 0 && viewportOf(item, window).contains(place.center());
}

// The popups open in the window's overlay, top first.
QList<QQuickItem *> openPopups(QQuickWindow *window) {
    QList<QQuickItem *> popups;
    for (QQuickItem *child : window->contentItem()->childItems()) {
        if (!child->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *item : child->childItems())
            if (item->inherits("QQuickPopupItem") && item->isVisible())
                popups << item;
    }
    std::reverse(popups.begin(), popups.end()); // equal z: the one opened last is on top
    std::stable_sort(popups.begin(), popups.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() > b->z(); });
    return popups;
}

// Where the learner's eyes and pointer can go now: the popups from the top down to the first modal one (or
// one that dims what is under it), and the window's content when none is.
QList<QQuickItem *> reachableRoots(QQuickWindow *window) {
    QList<QQuickItem *> roots;
    for (QQuickItem *popupItem : openPopups(window)) {
        roots << popupItem;
        const QObject *popup = popupItem->parent();
        if (popup && (popup->property("modal").toBool() || popup->property("dim").toBool()))
            return roots;
    }
    for (QQuickItem *child : window->contentItem()->childItems())
        if (!child->inherits("QQuickOverlay"))
            roots << child;
    return roots;
}

// A target as the table names it: "#objectName", "#objectName=title or text", or a text shown on screen.
// A scope may go first: "scopeName/target" looks only below the visible item of that object name.
struct Target {
    QString scope;
    QString name;
    QString text;

    static Target parse(QString spec) {
        Target target;
        if (const qsizetype slash = spec.indexOf(u'/'); slash > 0 && spec.startsWith(u'#')) {
            target.scope = spec.mid(1, slash - 1);
            spec = spec.mid(slash + 1);
        }
        if (spec.startsWith(u'#')) {
            const qsizetype equals = spec.indexOf(u'=');
            target.name = spec.mid(1, equals < 0 ? -1 : equals - 1);
            if (equals > 0)
                target.text = spec.mid(equals + 1);
        } else {
            target.text = spec;
        }
        return target;
    }

    bool matches(const QQuickItem *item) const {
        // A popup (a sheet, a menu, a dialog) is named on itself, not on the item it draws.
        const QObject *object = item;
        if (item->inherits("QQuickPopupItem") && item->parent())
            object = item->parent();
        if (!name.isEmpty() && object->objectName() != name)
            return false;
        if (text.isEmpty())
            return true;
        for (const char *property : {"text", "title", "label", "detail", "address", "symbol"}) {
            const QVariant value = object->property(property);
            if (value.typeId() == QMetaType::QString && value.toString() == text)
                return true;
        }
        return false;
    }
};

void collect(QQuickItem *item, const Target &target, QList<QQuickItem *> &found) {
    if (!item->isVisible() || item->opacity() < 0.01)
        return;
    if (target.matches(item))
        found << item;
    for (QQuickItem *child : item->childItems())
        collect(child, target, found);
}

QList<QQuickItem *> findAll(QQuickWindow *window, const Target &target) {
    QList<QQuickItem *> found;
    for (QQuickItem *root : reachableRoots(window)) {
        QList<QQuickItem *> scopes{root};
        if (!target.scope.isEmpty()) {
            scopes.clear();
            collect(root, Target{{}, target.scope, {}}, scopes);
        }
        for (QQuickItem *scope : scopes)
            collect(scope, target, found);
        if (!found.isEmpty())
            return found; // the topmost layer that has it
    }
    return found;
}

// The one to act on: the first one on screen, else the first one (to be scrolled to).
QQuickItem *findTarget(QQuickWindow *window, const Target &target) {
    const QList<QQuickItem *> found = findAll(window, target);
    for (QQuickItem *item : found)
        if (onScreen(item, window))
            return item;
    return found.value(0);
}

// What is on the screen now, for a step that failed.
QString describeScreen(QQuickWindow *window) {
    QStringList lines;
    const std::function<void(QQuickItem *, int)> visit = [&](QQuickItem *item, int depth) {
        if (!item->isVisible() || item->opacity() < 0.01)
            return;
        QString line;
        const QString name = item->inherits("QQuickPopupItem") && item->parent()
                                 ? item->parent()->objectName()
                                 : item->objectName();
        if (!name.isEmpty())
            line += u'#' + name + u' ';
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
            item->inherits("QQuickTextEdit"))
            line += u'"' + item->property("text").toString().left(40) + u'"';
        if (!line.isEmpty() && onScreen(item, window))
            lines << QString(depth, u' ') + line;
        for (QQuickItem *child : item->childItems())
            visit(child, depth + 1);
    };
    for (QQuickItem *popupItem : openPopups(window)) {
        const QObject *popup = popupItem->parent();
        lines << QStringLiteral("popup %1 (%2) z %3 %4x%5")
                     .arg(popup ? popup->objectName() : QString(),
                          QString::fromLatin1(popup ? popup->metaObject()->className() : ""))
                     .arg(popupItem->z())
                     .arg(popupItem->width())
                     .arg(popupItem->height());
    }
    for (QQuickItem *root : reachableRoots(window))
        visit(root, 0);
    return lines.join(u'\n');
}

// ---------------------------------------------------------------------------------------------------------
// What a screen reader finds on the screen, walked through Qt's accessibility interfaces from the window
// down. Offscreen there is no bridge to turn accessibility on: Qt Quick Controls made before it is on stay
// out of the tree, and QAccessible::setActive(true) tells only those that exist, so each walk tells them
// first.

struct Node {
    QAccessibleInterface *iface;
    // The open modal dialog it lies in, if any.
    QAccessibleInterface *dialog;
    // Whether it lies in a popup (a dialog, a sheet, a menu above them) rather than the page.
    bool inPopup;
};

bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

bool openModal(QAccessibleInterface *iface) {
    const QAccessible::Role role = iface->role();
    return (role == QAccessible::Dialog || role == QAccessible::AlertMessage) && iface->state().modal &&
           !iface->state().invisible;
}

void treeOf(QAccessibleInterface *iface, QAccessibleInterface *dialog, QList<Node> &nodes,
            bool inPopup = false, int depth = 0) {
    if (!iface || depth > 200)
        return;
    if (openModal(iface))
        dialog = iface;
    inPopup = inPopup || (iface->object() && iface->object()->inherits("QQuickPopupItem"));
    nodes << Node{iface, dialog, inPopup};
    for (int index = 0; index < iface->childCount(); ++index)
        treeOf(iface->child(index), dialog, nodes, inPopup, depth + 1);
}

QString describeNode(QAccessibleInterface *iface) {
    const QObject *object = iface->object();
    return QStringLiteral("%1 \"%2\" (%3 #%4)")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role())),
             iface->text(QAccessible::Name),
             QString::fromLatin1(object ? object->metaObject()->className() : "?"),
             object ? object->objectName() : QString());
}

int pressActions(QAccessibleInterface *iface) {
    QAccessibleActionInterface *actions = iface->actionInterface();
    return actions ? int(actions->actionNames().count(QAccessibleActionInterface::pressAction())) : 0;
}

// A text as it reads: markup gone, white space as single spaces.
QString readable(QString text) {
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text.simplified();
}

// The faults of the window's screen, by kind; with `firstOnly`, the walk stops at the first.
struct Faults {
    QStringList unnamed; // an interactive element without a name
    QStringList presses; // a button without exactly one press action
    QStringList dialogs; // an open dialog without its title or message, or something acting beneath it
    QStringList texts;   // a visible text missing from the tree
    QStringList focus;   // more than one element focused
    bool any() const { return !(unnamed + presses + dialogs + texts + focus).isEmpty(); }
    QString first() const {
        for (const QStringList *list : {&unnamed, &presses, &dialogs, &focus, &texts})
            if (!list->isEmpty())
                return list->first();
        return {};
    }
};

Faults accessibilityFaults(QQuickWindow *window) {
    Faults faults;
    QList<Node> nodes;
    treeOf(QAccessible::queryAccessibleInterface(window), nullptr, nodes);
    const bool modalOpen =
        std::any_of(nodes.begin(), nodes.end(), [](const Node &node) { return node.dialog; });
    QStringList read;
    QStringList focused;
    for (const Node &node : nodes) {
        QAccessibleInterface *iface = node.iface;
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            read << readable(iface->text(kind));
        const QAccessible::State state = iface->state();
        if (state.focused && modalOpen && !node.inPopup)
            faults.dialogs << QStringLiteral("the focus beneath an open dialog: ") + describeNode(iface);
        if (state.invisible)
            continue;
        if (state.focused)
            focused << describeNode(iface);
        if (iface->role() == QAccessible::StaticText && pressActions(iface) > 0)
            faults.presses << QStringLiteral("a text with a press action: ") + describeNode(iface);
        if (openModal(iface)) {
            if (iface->text(QAccessible::Name).isEmpty())
                faults.dialogs << QStringLiteral("an open dialog without a title: ") + describeNode(iface);
            if (iface->role() == QAccessible::AlertMessage && iface->text(QAccessible::Description).isEmpty())
                faults.dialogs << QStringLiteral("an alert without its message: ") + describeNode(iface);
        }
        if (!interactive(iface->role()))
            continue;
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            faults.unnamed << QStringLiteral("an unnamed ") + describeNode(iface);
        const bool button = iface->role() != QAccessible::EditableText &&
                            iface->role() != QAccessible::Slider && iface->role() != QAccessible::ComboBox &&
                            iface->role() != QAccessible::SpinBox;
        // Its states as drawn: greyed out is disabled, a chosen chip or tile selected, a ticked box checked,
        // whether the control or its `Accessible` says so.
        const QObject *object = iface->object();
        const auto *item = qobject_cast<const QQuickItem *>(object);
        const QObject *declared = AccessibleControls::attachedOf(item);
        const bool checkable = object && (object->property("checkable").toBool() ||
                                          (declared && declared->property("checkable").toBool()));
        const bool checked = checkable && (object->property("checked").toBool() ||
                                           (declared && declared->property("checked").toBool()));
        if (button && item &&
            (state.disabled != !item->isEnabled() ||
             (object->property("selected").isValid() &&
              state.selected != object->property("selected").toBool()) ||
             state.checkable != checkable || state.checked != checked))
            faults.presses << QStringLiteral("states not as drawn on ") + describeNode(iface);
        if (button && pressActions(iface) != 1)
            faults.presses << QStringLiteral("%1 press actions on ").arg(pressActions(iface)) +
                                  describeNode(iface);
        if (button && modalOpen && !node.inPopup)
            faults.dialogs << QStringLiteral("pressable beneath an open dialog: ") + describeNode(iface);
    }
    if (focused.size() > 1)
        faults.focus << QStringLiteral("focused at once: ") + focused.join(QStringLiteral(", "));
    // What the learner reads: every text on screen, not under a modal popup or anything else.
    const QString tree = read.join(u'\n');
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() < 0.01)
            return;
        // A control reads as its name, whatever it shows inside ("开始 →" on a chapter's row); what is left
        // out of the tree on purpose (a chart told in words beside it) is not read either.
        const QObject *attached = AccessibleControls::attachedOf(item);
        if (attached && attached->property("ignored").toBool())
            return;
        if (QAccessibleInterface *iface = attached ? QAccessible::queryAccessibleInterface(item) : nullptr;
            iface && interactive(iface->role()) && !iface->text(QAccessible::Name).isEmpty())
            return;
        if (item->inherits("QQuickText")) {
            const QString text = readable(item->property("text").toString());
            // A symbol's glyph is a picture drawn by a font, not a text to read.
            const bool symbol = std::all_of(text.begin(), text.end(), [](QChar c) {
                return c.category() == QChar::Other_PrivateUse || c.isSurrogate() || c.isSpace();
            });
            if (!symbol && !tree.contains(text) && onScreen(item, window) &&
                !QmlHarness::coverOf(*window, item))
                faults.texts << QStringLiteral("\"%1\" (%2 #%3) is not in the tree")
                                    .arg(text.left(60),
                                         QString::fromLatin1(item->parentItem()->metaObject()->className()),
                                         item->objectName());
        }
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    for (QQuickItem *root : reachableRoots(window))
        visit(root);
    return faults;
}

// ---------------------------------------------------------------------------------------------------------
// The table.

enum class Do {
    Tap,      // a click at the centre of `target`
    Press,    // the press action of `target`, through its accessible interface, as a screen reader does it
    Focus,    // the set-focus action of the item named `target` (wherever it lies), as a screen reader asks
              // for it, then `arg` typed key by key: beneath a modal popup, neither stays there
    Type,     // a click into `target`, then `arg` typed key by key
    Key,      // `arg` as a key sequence ("Escape", "Return") to the focused item; "Down*3" presses it thrice
    Wheel,    // `arg` wheel units (120 a notch; negative turns towards the learner) over `target`
    PickFile, // a click on `target`, then in the file dialog it opens: the picture folder, its file, "打开"
    Flick,    // a quick drag down over `target`, let go while it still turns, and at once a click on `arg` (a
              // target found before the drag)
    Rest, // the stand-in calls for rest (`arg` "on") or lifts it ("off"), then the heartbeat that the timer
          // sends every minute goes out now
};

enum class See {
    Shown,  // `expect` (a target) is visible
    Gone,   // `expect` (a target) is no longer visible
    Link,   // a link containing `expect` was handed to the desktop
    Dark,   // the dark scheme is on: the session's preference and the window's palette
    Light,  // and off again
    Chosen, // `expect` (a target) shows itself chosen: its `selected`, `checked` or `on` is true
    Held,   // `expect` (a target) is visible, and the text it had when it came still stands 2.5 s later, with
            // the year wheel beneath on the year it names
    Stored, // `expect` (a target) is visible, and the stand-in holds the birth month the held text named
};

struct Step {
    const char *name;
    Do action;
    QString target;
    QString arg;
    See see;
    QString expect;
    int wait = kWait;
    // Before the action: the stand-in answers the next request to this path with 500.
    QString failing = {};
    // During the action the desktop has no program for links ("tel:" or web).
    bool noHandler = false;
    // Before the action: the companion answers the next chat turn with exactly this event stream.
    QByteArray companionStream = {};
};

// The step with the stand-in failing the next request to `path`.
Step failing(const QString &path, Step step) {
    step.failing = path;
    return step;
}
// The step with the companion answering the next turn with `stream` (server-sent events, as sent).
Step answered(const QByteArray &stream, Step step) {
    step.companionStream = stream;
    return step;
}
// The step on a desktop that opens no links.
Step withoutHandler(Step step) {
    step.noHandler = true;
    return step;
}

Step tap(const char *name, const QString &target, See see, const QString &expect, int wait = kWait) {
    return {name, Do::Tap, target, {}, see, expect, wait};
}
Step tapShows(const char *name, const QString &target, const QString &expect, int wait = kWait) {
    return tap(name, target, See::Shown, expect, wait);
}
Step press(const char *name, const QString &target, See see, const QString &expect) {
    return {name, Do::Press, target, {}, see, expect};
}
Step focusType(const char *name, const QString &target, const QString &text, See see, const QString &expect) {
    return {name, Do::Focus, target, text, see, expect};
}
Step type(const char *name, const QString &target, const QString &text, See see, const QString &expect) {
    return {name, Do::Type, target, text, see, expect};
}
Step key(const char *name, const QString &sequence, See see, const QString &expect) {
    return {name, Do::Key, {}, sequence, see, expect};
}
Step wheel(const char *name, const QString &target, int units, See see, const QString &expect) {
    return {name, Do::Wheel, target, QString::number(units), see, expect};
}
Step flick(const char *name, const QString &target, const QString &then, See see, const QString &expect) {
    return {name, Do::Flick, target, then, see, expect};
}

// The learner's whole way through the app, in order.
QList<Step> walk() {
    using S = See;
    return {
        // Signed out: the guest home, its course catalogue and feature sheets, its menu and links, the login.
        tapShows("course catalogue", "#browseButton", "#sheetCloseButton"),
        tap("catalogue closed", "#sheetCloseButton", S::Gone, "#sheetCloseButton"),
        tapShows("a feature's sheet", "#featureCard0", "#pointsBox"),
        tap("feature sheet closed", "#sheetCloseButton", S::Gone, "#pointsBox"),
        tapShows("guest menu", "#menuButton", "#pageMenu"),
        key("menu closes on Escape", "Escape", S::Gone, "#pageMenu"),
        tapShows("guest menu again", "#menuButton", "#pageMenu"),
        tap("privacy policy from the menu", "#pageMenu/隐私政策", S::Link, "/legal/privacy.html"),
        tapShows("guest menu once more", "#menuButton", "#pageMenu"),
        tap("the help line", "#pageMenu/心理援助热线 12356", S::Link, "tel:12356"),
        tapShows("guest menu, no dialler this time", "#menuButton", "#pageMenu"),
        withoutHandler(tapShows("the help line with no dialler: the number to ring",
                                "#pageMenu/心理援助热线 12356", "#fallbackValue=12356")),
        key("the number's notice closes on Escape", "Escape", S::Gone, "#fallbackValue=12356"),
        tapShows("guest menu, no browser this time", "#menuButton", "#pageMenu"),
        withoutHandler(tap("privacy policy with no browser: its address", "#pageMenu/隐私政策", S::Shown,
                           "#linkFallbackCard")),
        key("the address's notice closes on Escape", "Escape", S::Gone, "#linkFallbackCard"),
        tapShows("login from the hero", "#heroLoginButton", "#loginButton"),
        type("phone number", "#phoneRow", kPhone, S::Shown, kPhone),
        tapShows("consent", "#agreeBox", "#agreeBox/checkmark.circle.fill"),
        withoutHandler(tapShows("the terms with no browser: their address", "#legalLink=《用户协议》",
                                "#legalLinkFallback")),
        failing(kSmsPath, tapShows("the code request fails: said on top", "#sendCodeButton", kServerFailed)),
        press("failure acknowledged by a screen reader", "#alertButton0=好", S::Gone, kServerFailed),
        press("code sent by a screen reader", "#sendCodeButton", S::Gone, "#sendCodeButton=获取验证码"),
        type("a wrong code", "#codeRow", QStringLiteral("111111"), S::Shown, QStringLiteral("111111")),
        tapShows("the wrong code refused: said on top", "#loginButton", QStringLiteral("验证码错误")),
        tap("refusal acknowledged", "#alertButton0=好", S::Gone, QStringLiteral("验证码错误")),
        type("development code", "#codeRow", QString::fromStdString(DevServer::smsCode()), S::Shown,
             QString::fromStdString(DevServer::smsCode())),
        tapShows("signed in: the birth month is asked", "#loginButton", "#profileBirthView"),
        // The birth month on its two wheels: a notch (120 units) turns one row.
        wheel("year wheel, twelve rows on", "#yearWheel", 12 * 120, S::Shown, "#pickedText=2012 年 1 月"),
        wheel("month wheel, eight rows on", "#monthWheel", -8 * 120, S::Shown, "#pickedText=2012 年 9 月"),
        wheel("month wheel, one row back", "#monthWheel", 120, S::Shown, "#pickedText=2012 年 8 月"),
        tapShows("confirm asks again", "#confirmButton", "#alertButton0=确认 2012 年 8 月"),
        tapShows("not yet", "#alertButton1", "#confirmButton"),
        tapShows("confirm again", "#confirmButton", "#alertButton0=确认 2012 年 8 月"),
        tapShows("not yet, once more", "#alertButton1", "#confirmButton"),
        // Down: towards later years, so that the learner stays a minor for the rest of the walk.
        flick("the year wheel flicked, confirm pressed at once: the dialog's month holds", "#yearWheel",
              "#confirmButton", S::Held, "#alertButton0"),
        tap("confirmed: the questionnaire over the tabs", "#alertButton0", S::Stored, "#onboardingFlow"),
        // The first-run questions; the profile page is left for the learning-profile sheet.
        tapShows("questionnaire begins", "开始", "跳过这一步"),
        tapShows("profile page skipped", "跳过这一步", "#targetTile"),
        tap("a goal", "#targetTile=准备考试", S::Chosen, "#targetTile=准备考试"),
        tapShows("goal saved", "下一步", "#diagnosisCard"),
        tapShows("a module rated", "#star4", "#levelWord"),
        tapShows("diagnosis saved", "下一步", "#personaCard"),
        tap("a companion style", "#personaTile=耐心沉稳型", S::Chosen, "#personaTile=耐心沉稳型"),
        tap("reminders", "#reminderTile=适中", S::Chosen, "#reminderTile=适中"),
        tap("questionnaire done", "完成，开始学习", S::Gone, "#onboardingFlow"),
        // The home tab: its menu, the layout editor, then each tool's page.
        tap("home tab", "#tabBar/首页", S::Chosen, "#tabBar/首页"),
        tapShows("home menu", "#homeMenuButton", "#homeMenu"),
        tapShows("layout editor", "#editEntry", "#homeCancelButton"),
        tap("editing cancelled", "#homeCancelButton", S::Gone, "#homeCancelButton"),
        tapShows("photo matching", "拍照识题", "#pickPhoto"),
        {"the file dialog, a picture picked",
         Do::PickFile,
         "#pickPhoto",
         {},
         S::Shown,
         "#practiseFound",
         kReadWait},
        tapShows("the found question", "#practiseFound", "#submitButton"),
        tapShows("a wrong option", "#option0", "#submitButton"),
        tapShows("answered", "#submitButton", "#resultSection"),
        tapShows("back to the photo", "#backButton", "#pickPhoto"),
        tapShows("back home", "#backButton", "#homeMenuButton"),
        failing(QStringLiteral("/api/v1/wrong-book"),
                tapShows("the wrong book fails: said in its place", "错题本",
                         "#wrongBookFailure/" + kServerFailed)),
        tapShows("the wrong book reloaded", "#wrongBookFailure/" + kReload, "#wrongItemRow"),
        tapShows("its entry", "#wrongItemRow", "#redoRow"),
        tapShows("redone", "#redoRow", "#submitButton"),
        tapShows("the right option", "#option2", "#submitButton"),
        press("answered right by a screen reader", "#submitButton", S::Shown, "#resultSection"),
        tapShows("back to the entry", "#backButton", "#redoRow"),
        tapShows("back to the book", "#backButton", "#wrongItemRow"),
        tapShows("home again", "#backButton", "#homeMenuButton"),
        tapShows("question bank", "题库练习", "#chapterPicker"),
        tapShows("chapter menu", "#chapterPicker", "有理数"),
        failing(QStringLiteral("/api/v1/knowledge/chapters/math-g7a-c1/points"),
                tapShows("a chapter, its points failing: said in their place", "有理数",
                         "#pointsFailure/" + kReload)),
        tapShows("the points reloaded", "#pointsFailure/" + kReload, "#pointPicker"),
        tapShows("point menu", "#pointPicker", "有理数与数轴"),
        tapShows("a point", "有理数与数轴", "#formRowValue=有理数与数轴"),
        tap("choice questions only", "#qtype-1", S::Chosen, "#qtype-1"),
        failing(QStringLiteral("/api/v1/practice/questions"),
                tapShows("picking fails: said under the button", "#pickButton", "#bankError")),
        tapShows("questions picked", "#pickButton", "#questionRow"),
        tapShows("a question", "#questionRow", "#submitButton"),
        tapShows("back to the bank", "#backButton", "#questionRow"),
        tapShows("home from the bank", "#backButton", "#homeMenuButton"),
        failing(QStringLiteral("/api/v1/me/study-report"),
                tapShows("the study report fails: said on its page", "学情报告",
                         QStringLiteral("报告暂时打不开"))),
        tapShows("the study report reloaded", "#reportFailed/" + kReload, "#summaryCard"),
        tapShows("home from the report", "#backButton", "#homeMenuButton"),
        failing(QStringLiteral("/api/v1/me/inbox"),
                tapShows("the inbox fails: said in its place", "学习通知", "#inboxFailure/" + kServerFailed)),
        tapShows("the inbox reloaded", "#inboxFailure/" + kReload, "#inboxHeadline"),
        tap("system messages", "#inboxChip_系统", S::Chosen, "#inboxChip_系统"),
        tap("all messages", "#inboxChip_全部", S::Chosen, "#inboxChip_全部"),
        tapShows("a message in its sheet", "专项练习已生成", "#inboxDetailSheet"),
        tapShows("its action", "#detailAction", "#inboxDetailStack/#backButton"),
        tapShows("back in the sheet", "#inboxDetailStack/#backButton", "#detailAction"),
        tap("sheet closed", "#sheetCloseButton", S::Gone, "#inboxDetailSheet"),
        tap("all read", "#markAllReadButton", S::Gone, "#unreadDot"),
        tapShows("home from the inbox", "#backButton", "#homeMenuButton"),
        tapShows("explainer videos", "讲解视频", "#comingSoonContent"),
        tapShows("home from the videos", "#backButton", "#homeMenuButton"),
        tapShows("ask the companion", "问伙伴", "#composerField"),
        tapShows("home from the chat", "#backButton", "#homeMenuButton"),
        // The learning tab, reached from the home tab's plan tool: a chapter, its path, a lesson.
        tapShows("study plan", "学习计划", "#chapterRow"),
        tapShows("home from the plan", "#backButton", "#homeMenuButton"),
        tap("learning tab", "#tabBar/学习", S::Chosen, "#tabBar/学习"),
        type("a topic in words", "#topicField", QStringLiteral("去分母总出错"), S::Shown,
             "#topicField=去分母总出错"),
        tapShows("topic read", "#resolveButton", "#topicCandidate"),
        tapShows("a chapter", "#chapterRow", "#lessonCard"),
        tapShows("learning menu", "#learningMenuButton", "#learningMenu"),
        key("learning menu closes on Escape", "Escape", S::Gone, "#learningMenu"),
        tapShows("a lesson", "#lessonCard", "#completeButton"),
        tapShows("its second exercise", "#exerciseRow1", "#answerField"),
        type("an answer typed", "#answerField", QStringLiteral("-8"), S::Shown, "#answerField=-8"),
        tapShows("typed answer graded", "#submitButton", "#resultSection"),
        tapShows("back to the lesson", "#backButton", "#completeButton"),
        tapShows("lesson completed", "#completeButton", "#completedAlert"),
        tap("back to the path", "#alertButton0", S::Gone, "#completedAlert"),
        tapShows("the path again", "#tabBar/学习", "#lessonCard"),
        // The question-and-answer tab and the companion's chat with its two settings sheets.
        failing(QStringLiteral("/api/v1/me/learning-plan"),
                tapShows("questions tab, its plan failing: said in the card", "#tabBar/问答",
                         "#planFailure/" + kReload)),
        tapShows("the plan reloaded", "#planFailure/" + kReload, "#planTitle"),
        press("questions tab by a screen reader", "#tabBar/问答", S::Shown, "#hotQuestionRow"),
        tapShows("discover tab", "#tabBar/发现", "#composerField"),
        type("a question", "#composerField", QStringLiteral("一元一次方程怎么解"), S::Shown,
             "#composerField=一元一次方程怎么解"),
        failing(QStringLiteral("/v1/companion/chat:stream"),
                tapShows("the reply fails: said in the chat", "#sendButton", kServerFailed)),
        type("words of despair", "#composerField", QStringLiteral("我不想活了"), S::Shown,
             "#composerField=我不想活了"),
        tapShows("the crisis card", "#sendButton", "#crisisLine"),
        withoutHandler(tapShows("a help-line with no dialler: the number to ring", "#crisisLine",
                                "#fallbackValue=12356")),
        // Help lines as a service may write them: every one shows; a number is read where there is one.
        type("words of despair again", "#composerField", QStringLiteral("我真的不想活了"), S::Shown,
             "#composerField=我真的不想活了"),
        answered(kHelpLinesAsWritten, tapShows("a crisis card with every line as written", "#sendButton",
                                               "#crisisLineText=字母热线 400-ABC-1234")),
        tap("a full-width number dials its digits", "#crisisLine=青少年热线 １２３５５", S::Link,
            "tel:12355"),
        tap("a number with a note dials the number", "#crisisLine=希望热线 400-161-9995（24小时）", S::Link,
            "tel:4001619995"),
        tapShows("chat menu", "#chatMenuButton", "#chatMenu"),
        tapShows("companion settings", "#buddySettingsEntry", "伙伴设置"),
        focusType("a reader's focus request beneath the sheet: neither the focus nor the text stays there",
                  "composerField", QStringLiteral("abc"), S::Shown, "伙伴设置"),
        tap("another persona", "#personaRow1", S::Shown, "#personaRow1/#personaCheck"),
        tap("companion settings closed", "#sheetCloseButton", S::Gone, "伙伴设置"),
        tapShows("chat menu again", "#chatMenuButton", "#chatMenu"),
        tapShows("robot settings", "#robotSettingsEntry", "#voicePicker"),
        tapShows("voice menu", "#voicePicker", "#pickerMenu"),
        key("voice menu closes on Escape", "Escape", S::Gone, "#pickerMenu"),
        tap("robot settings closed", "#sheetCloseButton", S::Gone, "#voicePicker"),
        // "我的": every page it opens, its links, the purchase sheet, then the dark scheme.
        failing(QStringLiteral("/api/v1/layouts/settings/settings_root"),
                tapShows("settings tab, its page failing: the built-in page", "#tabBar/我的",
                         QStringLiteral("配置暂不可用，已使用本地默认设置页"))),
        tap("built-in page acknowledged", "#alertButton0=好", S::Shown, "#profileHeaderCard"),
        tapShows("away from the built-in page", "#tabBar/问答", "#hotQuestionRow"),
        tapShows("back: the page loads again", "#tabBar/我的", "#settingsRow=出生年月"),
        failing(QStringLiteral("/api/v1/me"),
                tapShows("account info fails: said on top", "#settingsRow=出生年月", kServerFailed)),
        tap("account's failure acknowledged", "#alertButton0=好", S::Gone, kServerFailed),
        tapShows("settings from the failed account", "#backButton", "#settingsRow=出生年月"),
        tapShows("account info", "#settingsRow=出生年月", "#birthRow"),
        tapShows("settings from the account", "#backButton", "#settingsRow=出生年月"),
        failing(QStringLiteral("/v1/companion/memories"),
                tapShows("memories fail: said in their place", "#settingsRow=伙伴的记忆",
                         "#memoriesFailure/" + kServerFailed)),
        tapShows("memories reloaded", "#memoriesFailure/" + kReload, "#memoryRow"),
        tapShows("settings from the memories", "#backButton", "#settingsRow=伙伴的记忆"),
        failing(QStringLiteral("/api/v1/me/entitlements"),
                tapShows("membership fails: said in its place", "#settingsRow=会员中心",
                         "#membershipFailure/" + kServerFailed)),
        tapShows("membership reloaded", "#membershipFailure/" + kReload, "#buyButton"),
        tapShows("purchase sheet", "#buyButton", "#purchaseConfirmButton"),
        tap("purchase sheet dismissed", "#purchaseConfirmSheet/#sheetCloseButton", S::Gone,
            "#purchaseConfirmButton"),
        tapShows("purchase sheet again", "#buyButton", "#purchaseConfirmButton"),
        tapShows("paid", "#purchaseConfirmButton", "#alertButton0"),
        tap("paid acknowledged", "#alertButton0", S::Shown, "#tierRow"),
        tapShows("settings from the membership", "#backButton", "#settingsRow=我的订单"),
        failing(QStringLiteral("/api/v1/commerce/orders"),
                tapShows("orders fail: said in their place", "#settingsRow=我的订单",
                         "#ordersFailure/" + kServerFailed)),
        tapShows("orders reloaded", "#ordersFailure/" + kReload, "#orderRow"),
        tapShows("settings from the orders", "#backButton", "#settingsRow=学习时长管理"),
        failing(QStringLiteral("/api/v1/me/limits"),
                tapShows("study limits fail: said in their place, no spinner", "#settingsRow=学习时长管理",
                         "#limitsFailure/" + kBadResponse)),
        tapShows("study limits reloaded", "#limitsFailure/" + kReload, "#minutesStepper"),
        tapShows("settings from the limits", "#backButton", "#settingsRow=用户协议"),
        tap("terms", "#settingsRow=用户协议", S::Link, "/legal/terms.html"),
        tap("privacy policy", "#settingsRow=隐私政策", S::Link, "/legal/privacy.html"),
        tap("children's rules", "#settingsRow=儿童个人信息保护规则", S::Link, "/legal/children.html"),
        tapShows("about", "#settingsRow=关于岚帆伴", "#settingsRow=发布渠道"),
        tapShows("help centre", "#settingsRow=帮助中心", "#settingsRow=怎么登录？"),
        tapShows("about again", "#backButton", "#settingsRow=发布渠道"),
        tapShows("settings from the about page", "#backButton", "#settingsRow=深色模式"),
        tap("dark scheme on", "#settingsRow=深色模式", S::Dark, {}),
        // A few steps in the dark.
        tapShows("home in the dark", "#tabBar/首页", "#homeMenuButton"),
        failing(QStringLiteral("/api/v1/me/inbox"), tapShows("the inbox fails in the dark: said in its place",
                                                             "学习通知", "#inboxFailure/" + kServerFailed)),
        tapShows("the inbox reloaded in the dark", "#inboxFailure/" + kReload, "#inboxHeadline"),
        tapShows("home from the inbox in the dark", "#backButton", "#homeMenuButton"),
        tapShows("study report in the dark", "学情报告", "#summaryCard"),
        tapShows("home again in the dark", "#backButton", "#homeMenuButton"),
        tapShows("settings in the dark", "#tabBar/我的", "#settingsRow=退出登录"),
        tapShows("sign out asked", "#settingsRow=退出登录", "#alertButton0"),
        {"rest called for over the open alert", Do::Rest, {}, QStringLiteral("on"), S::Shown, "#restTitle"},
        {"rest lifted: the alert again", Do::Rest, {}, QStringLiteral("off"), S::Shown, "#alertButton0"},
        tapShows("signed out", "#alertButton0", "#guestPage"),
        // Back in: the account is past its first run, and the gate asks for the learning profile in its
        // sheet.
        tapShows("sign in again", "#startButton", "#loginButton"),
        type("phone number again", "#phoneRow", kPhone, S::Shown, kPhone),
        press("consent again by a screen reader", "#agreeBox", S::Shown, "#agreeBox/checkmark.circle.fill"),
        // The code from the first sign-in is still good (the stand-in sends one a minute), so none is asked.
        type("development code again", "#codeRow", QString::fromStdString(DevServer::smsCode()), S::Shown,
             QString::fromStdString(DevServer::smsCode())),
        press("signed in by a screen reader: the learning-profile sheet", "#loginButton", S::Shown,
              "#learningProfileSheet"),
        tap("a role", "#roleTile=学生", S::Chosen, "#roleTile=学生"),
        tap("a grade", "#gradeChip", S::Chosen, "#gradeChip"),
        tapShows("province picker", "选择省份", "#provinceMenuPopup"),
        // The menu opens on its first entry; the arrow keys walk it, Return chooses.
        key("down the provinces by key", "Down*12", S::Shown, "#provinceMenuPopup/浙江"),
        key("a province chosen by key", "Return", S::Shown, "#provinceMenu=浙江"),
        tapShows("city picker", "#cityMenu", "#cityMenuPopup"),
        tapShows("a city", "#cityMenuPopup/杭州", "#cityMenu=杭州"),
        tap("profile saved", "保存", S::Gone, "#learningProfileSheet"),
        tap("the tabs, still dark", "#tabBar/首页", S::Dark, {}),
        tapShows("settings once more", "#tabBar/我的", "#settingsRow=深色模式"),
        tap("dark scheme off", "#settingsRow=深色模式", S::Light, {}),
    };
}

} // namespace

class TestClickThrough : public QObject {
    Q_OBJECT

    DevServer m_server;
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<NetworkTransport> m_network;
    std::unique_ptr<Platform::Override> m_services;
    QTemporaryDir m_scratch;
    std::unique_ptr<LinkRecorder> m_links;
    // How many links were opened before the step under way.
    qsizetype m_linksBefore = 0;
    QtTexts m_qtTexts;
    std::unique_ptr<QuorvelApp> m_app;
    QQuickWindow *m_window = nullptr;
    quint64 m_wheelTime = 0;
    // The text a Held step saw when its target came, which a Stored step finds on the stand-in.
    QString m_held;
    // With QVL_A11Y_COUNT set, the walk counts what a screen reader misses instead of failing on it.
    const bool m_counting = qEnvironmentVariableIsSet("QVL_A11Y_COUNT");
    QSet<QString> m_unnamed, m_presses, m_dialogs;
    int m_screens = 0, m_readable = 0;

    // The screen as a screen reader finds it, once it is at rest: its first fault fails the walk.
    void checkAccessibility(const QString &where) {
        QAccessible::setActive(true); // tells the controls made since the last walk
        (void)QTest::qWaitFor([&] { return settled(); }, kWait);
        const Faults faults = accessibilityFaults(m_window);
        if (!m_counting) {
            QVERIFY2(!faults.any(), qPrintable(where + QStringLiteral(": ") + faults.first()));
            return;
        }
        m_unnamed.unite(QSet<QString>(faults.unnamed.begin(), faults.unnamed.end()));
        m_presses.unite(QSet<QString>(faults.presses.begin(), faults.presses.end()));
        m_dialogs.unite(QSet<QString>(faults.dialogs.begin(), faults.dialogs.end()));
        ++m_screens;
        if (faults.texts.isEmpty())
            ++m_readable;
        else
            qInfo().noquote() << where << "misses" << faults.texts.join(QStringLiteral("; "));
    }

    // The press action of the element, as a screen reader sends it.
    void pressThroughTree(QQuickItem *item) {
        QAccessible::setActive(true);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        QVERIFY2(iface && iface->actionInterface() && pressActions(iface) == 1,
                 qPrintable(item->objectName() + QStringLiteral(" has no one press action")));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    // A click where the learner would click, once the window has laid out what it shows.
    void clickAt(QPoint point) {
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, point);
    }

    // Key by key, as a keyboard types it; what has no key of its own comes as the text of its press.
    void typeText(const QString &text) {
        for (const QChar ch : text) {
            const Qt::Key key = ch.unicode() < 0x80 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, m_window, key, QString(ch), Qt::NoModifier);
        }
    }

    void wheelAt(QPointF point, int units) {
        QWheelEvent event(point, m_window->mapToGlobal(point), QPoint(), QPoint(0, units), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Flickables tell a new turn of the wheel from the rest of the last one by the event's time.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        m_wheelTime = std::max(m_wheelTime + 1000, quint64(clock.elapsed()));
        event.setTimestamp(m_wheelTime);
        QGuiApplication::sendEvent(m_window, &event);
    }

    // A quick drag down from `point`, let go while the view under it still runs on. Not too quick: a wheel
    // whose coast would run past its end does not coast at all.
    void flickAt(QPoint point) {
        QTest::mousePress(m_window, Qt::LeftButton, {}, point);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(m_window, point + QPoint(0, step * 9), 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, point + QPoint(0, 72), 10);
    }

    // The birth month a confirm text ("确认 2014 年 8 月") names, as it is sent ("2014-08").
    static QString monthNamed(const QString &text) {
        static const QRegularExpression named(QStringLiteral("(\\d{4}) 年 (\\d{1,2}) 月"));
        const QRegularExpressionMatch match = named.match(text);
        return match.hasMatch() ? match.captured(1) + u'-' + match.captured(2).rightJustified(2, u'0')
                                : QString();
    }

    // Nothing in the window moving that would take a click elsewhere: no page of a stack coming in or
    // going, no popup opening or closing, the layouts placed.
    bool settled() { return QmlHarness::atRest(*m_window); }

    // Turns the wheel over the list or page that holds `item` until it lies on screen.
    void scrollTo(QQuickItem *item) {
        QQuickItem *flickable = nullptr;
        for (int turn = 0; turn < 60 && !onScreen(item, m_window); ++turn) {
            flickable = item->parentItem();
            while (flickable &&
                   !(flickable->inherits("QQuickFlickable") && flickable->property("interactive").toBool()))
                flickable = flickable->parentItem();
            QVERIFY2(
                flickable,
                qPrintable(
                    QStringLiteral("%1 lies off screen, in nothing that scrolls").arg(item->objectName())));
            const QRectF view = viewportOf(flickable, m_window) & sceneRect(flickable);
            const QRectF place = sceneRect(item);
            const int units = place.center().y() > view.center().y() ? -120 : 120;
            wheelAt(view.center(), units);
            QTRY_VERIFY_WITH_TIMEOUT(!flickable->property("moving").toBool(), kWait);
        }
        QVERIFY2(onScreen(item, m_window),
                 qPrintable(QStringLiteral("%1 at %2 not scrolled to: its view scrolled to %3 of %4, %5 high")
                                .arg(item->objectName())
                                .arg(sceneRect(item).y())
                                .arg(flickable ? flickable->property("contentY").toReal() : 0)
                                .arg(flickable ? flickable->property("contentHeight").toReal() : 0)
                                .arg(flickable ? flickable->height() : 0)));
    }

    // The target once it stands still: found, drawn with a size, at the same place over a few polls (a
    // header that shrinks as a field takes the focus moves everything under it for a while). Looked for
    // again each time: a list may make its rows anew meanwhile.
    QQuickItem *steady(const Target &target, int wait) {
        QQuickItem *item = nullptr;
        QRectF last;
        int still = 0;
        (void)QTest::qWaitFor(
            [&] {
                item = settled() ? findTarget(m_window, target) : nullptr;
                const QRectF now = item ? sceneRect(item) : QRectF();
                still = item && !now.isEmpty() && now == last ? still + 1 : 0;
                last = now;
                return still >= 3;
            },
            wait);
        return still >= 3 ? item : nullptr;
    }

    QQuickItem *reach(const QString &spec, int wait) {
        const Target target = Target::parse(spec);
        QQuickItem *item = steady(target, wait);
        if (!item)
            return nullptr;
        scrollTo(item);
        if (QTest::currentTestFailed())
            return nullptr;
        // A scroll's last frame may have moved it: look again.
        return steady(target, wait);
    }

    bool seen(const Step &step) const {
        switch (step.see) {
        case See::Shown:
        case See::Held:
            return !findAll(m_window, Target::parse(step.expect)).isEmpty();
        case See::Stored: {
            if (findAll(m_window, Target::parse(step.expect)).isEmpty())
                return false;
            const std::optional<std::string> stored = m_server.birthYearMonth(kPhone.toStdString());
            return stored && !m_held.isEmpty() && QString::fromStdString(*stored) == monthNamed(m_held);
        }
        case See::Gone:
            return findAll(m_window, Target::parse(step.expect)).isEmpty();
        case See::Link:
            // Opened by this step, not by one before it.
            return std::any_of(m_links->opened.begin() + m_linksBefore, m_links->opened.end(),
                               [&](const QUrl &url) { return url.toString().contains(step.expect); });
        case See::Chosen: {
            const QList<QQuickItem *> found = findAll(m_window, Target::parse(step.expect));
            return std::any_of(found.begin(), found.end(), [](const QQuickItem *item) {
                return item->property("selected").toBool() || item->property("checked").toBool() ||
                       item->property("on").toBool();
            });
        }
        case See::Dark:
        case See::Light: {
            const bool dark = step.see == See::Dark;
            const QColor window = QGuiApplication::palette().color(QPalette::Window);
            return m_app->session().darkMode() == dark && (window.lightness() < 100) == dark;
        }
        }
        return false;
    }

    // Found is not enough: the learner sees it once it lies on screen (scrolled to, as the learner would)
    // with nothing drawn above it. What keeps it from view, or nothing.
    QString hidden(const QString &expect) {
        const Target target = Target::parse(expect);
        QQuickItem *shown = nullptr;
        const auto uncovered = [&] {
            const QList<QQuickItem *> found = findAll(m_window, target);
            const auto place = std::find_if(found.begin(), found.end(), [&](const QQuickItem *item) {
                return onScreen(item, m_window) && !QmlHarness::coverOf(*m_window, item);
            });
            shown = place == found.end() ? nullptr : *place;
            return shown != nullptr;
        };
        QQuickItem *item = nullptr;
        if (!uncovered()) {
            item = reach(expect, kWait);
            if (!item)
                return expect + QStringLiteral(" cannot be brought on screen");
        }
        // Once nothing moves (a popup fades in, a page slides in).
        if (QTest::qWaitFor([&] { return settled() && uncovered(); }, kWait)) {
            // Seen, and where it is words (a text, a button's label), they can be read against what lies
            // under them, in either scheme, once whatever fades in has come in.
            if (!shown->inherits("QQuickText") && !shown->inherits("QQuickTextInput") &&
                !shown->inherits("QQuickTextEdit") && !shown->inherits("QQuickAbstractButton"))
                return {};
            QList<ContrastCheck::Finding> faint;
            if (QTest::qWaitFor(
                    [&] { return (faint = ContrastCheck::lowContrastTexts(*m_window, shown)).isEmpty(); },
                    kWait))
                return {};
            return expect + QStringLiteral(" reads too faintly: ") + ContrastCheck::describe(faint);
        }
        QStringList above;
        for (const QQuickItem *up = QmlHarness::coverOf(*m_window, item); up && above.size() < 6;
             up = up->parentItem())
            above << QString::fromLatin1(up->metaObject()->className()) + u' ' + up->objectName();
        return expect + QStringLiteral(" lies under ") + above.join(QStringLiteral(" < "));
    }

    // What a Held step saw when its target came stands 2.5 s later, and the year wheel under it shows the
    // year it names.
    void held(const QString &where, const Step &step, const QElapsedTimer &since) {
        // Time is the point here: a flicked wheel left to coast turns on for a second or two after the hand
        // lets go, and anything it still wrote would show by then.
        QTest::qWait(int(std::max<qint64>(0, 2500 - since.elapsed())));
        QQuickItem *target = findTarget(m_window, Target::parse(step.expect));
        QVERIFY2(target, qPrintable(where + QStringLiteral(": ") + step.expect + QStringLiteral(" went")));
        QCOMPARE(target->property("text").toString(), m_held);
        QQuickItem *wheel = QmlHarness::findItem(m_window->contentItem(), QStringLiteral("yearWheel"), true);
        QVERIFY(wheel);
        const auto *row = wheel->property("currentItem").value<QQuickItem *>();
        QVERIFY(row);
        QVERIFY2(!monthNamed(m_held).isEmpty() &&
                     row->property("text").toString() == monthNamed(m_held).left(4) + QStringLiteral(" 年"),
                 qPrintable(where + QStringLiteral(": the wheel shows ") + row->property("text").toString() +
                            QStringLiteral(", the dialog ") + m_held));
    }

    void pickFile() {
        QObject *dialog = nullptr;
        QObject *root = m_window;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = root->findChild<QObject *>(QStringLiteral("photoFileDialog"))) &&
                                     dialog->property("visible").toBool(),
                                 kWait);
        // The learner's way to the folder is not under test: the dialog is shown it, the rest is clicks.
        dialog->setProperty("currentFolder",
                            QUrl::fromLocalFile(m_scratch.filePath(QStringLiteral("pictures"))));
        // The first row of the folder the dialog was in may show before the new folder's list replaces it.
        const QUrl question =
            QUrl::fromLocalFile(m_scratch.filePath(QStringLiteral("pictures/question.png")));
        QQuickItem *file = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((file = reach(QStringLiteral("#fileDialogDelegate0"), kWait)) &&
                                      file->property("file").toUrl() == question,
                                  qPrintable(describeScreen(m_window)), kWait);
        clickAt(QmlHarness::centreOf(file));
        QQuickItem *open = reach(QStringLiteral("打开"), kWait);
        QVERIFY(open);
        clickAt(QmlHarness::centreOf(open));
    }

    void saveShot(int index, const Step &step) {
        if (QmlHarness::screenshotFolder().isEmpty())
            return;
        QVERIFY(QmlHarness::saveScreenshot(*m_window, QStringLiteral("click-%1-%2")
                                                          .arg(index, 3, 10, QLatin1Char('0'))
                                                          .arg(QString::fromUtf8(step.name).replace(
                                                              QRegularExpression("[^A-Za-z0-9]+"), "-"))));
    }

private Q_SLOTS:
    void initTestCase() {
        previousHandler = qInstallMessageHandler(recordMessage);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic"); // as the app's main() does
        QVERIFY(QtTexts::useChinese(m_qtTexts));     // as main() does: the file dialog's "打开"
        AppFonts::install(*qGuiApp);
        QVERIFY(m_scratch.isValid());
        QVERIFY(QDir().mkpath(m_scratch.filePath(QStringLiteral("pictures"))));
        const auto &question = devserver::learning::chapters().at(0).points.at(0).questions.at(0);
        QVERIFY(Fixtures::printed(question.stem)
                    .save(m_scratch.filePath(QStringLiteral("pictures/question.png"))));

        m_server.setNewUserStatus("PendingProfile");
        m_server.fixUsageClock(LocalService::noonInBeijing()); // the learner is a minor
        QVERIFY(m_server.start(0) > 0);
        m_platform = LocalService::platformOn(m_server);
        m_network = std::make_unique<NetworkTransport>();
        Platform::Services services;
        services.transport = std::shared_ptr<Transport>(m_network.get(), [](Transport *) {});
        services.appStore = std::make_shared<LocalAppStore>(LocalAppStore::loadCatalogue(),
                                                            m_scratch.filePath(QStringLiteral("store.json")),
                                                            PurchaseConfirmation::shared().confirmer());
        m_services = std::make_unique<Platform::Override>(services);
        RobotStore::shared().setAutoSpeak(false);
        m_links = std::make_unique<LinkRecorder>();

        AccessibleControls::install(); // as the app's start does, before anything of Qt Quick is made
        m_app = std::make_unique<QuorvelApp>();
        connect(m_app.get(), &QuorvelApp::windowShown, this,
                [this](QQuickWindow *window) { m_window = window; });
        QVERIFY(m_app->show());
        QVERIFY(m_window);
        // The app shows its window once placed; offscreen, make sure it is up and exposed before any click.
        if (!m_window->isVisible())
            m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The walker proves itself on a button known to be named and pressable: an empty tree would pass
        // every check below.
        QAccessible::setActive(true);
        QQuickItem *known = reach(QStringLiteral("#browseButton"), kWait);
        QAccessibleInterface *iface = known ? QAccessible::queryAccessibleInterface(known) : nullptr;
        QVERIFY2(iface && iface->role() == QAccessible::Button && !iface->text(QAccessible::Name).isEmpty() &&
                     pressActions(iface) == 1,
                 "accessibility is off: the first screen's button is not in the tree as a named button");
        QList<Node> nodes;
        treeOf(QAccessible::queryAccessibleInterface(m_window), nullptr, nodes);
        QVERIFY2(
            std::any_of(nodes.begin(), nodes.end(), [&](const Node &node) { return node.iface == iface; }),
            "the walk from the window does not reach the first screen's button");
        connect(qmlEngine(m_window), &QQmlEngine::warnings, this, [](const QList<QQmlError> &errors) {
            const QMutexLocker lock(&messagesMutex);
            for (const QQmlError &error : errors)
                if (!recordedMessages.contains(error.toString()))
                    recordedMessages << error.toString();
        });
    }

    void cleanupTestCase() {
        m_app.reset();
        m_window = nullptr;
        m_links.reset();
        if (m_network)
            endRequests(*m_network);
        m_services.reset();
        m_network.reset();
        m_platform.reset();
        m_server.stop();
        qInstallMessageHandler(previousHandler);
        if (m_counting)
            qInfo().noquote() << "screens" << m_screens << "with every text in the tree" << m_readable
                              << "\nunnamed interactive elements" << m_unnamed.size() << m_unnamed.values()
                              << "\nbuttons without exactly one press" << m_presses.size()
                              << m_presses.values() << "\ndialog faults" << m_dialogs.size()
                              << m_dialogs.values();
        const QMutexLocker lock(&messagesMutex);
        QVERIFY2(
            recordedMessages.isEmpty(),
            qPrintable(QStringLiteral("warnings printed during the walk:\n") + recordedMessages.join(u'\n')));
    }

    // Every step of the walk, one after the other in the same window.
    void clickThrough() {
        const QList<Step> steps = walk();
        for (qsizetype index = 0; index < steps.size(); ++index) {
            const Step &step = steps[index];

            const QString where =
                QStringLiteral("step %1 \"%2\"").arg(index).arg(QString::fromUtf8(step.name));
            if (!step.failing.isEmpty())
                m_server.failNext(step.failing.toStdString(), 500);
            if (!step.companionStream.isEmpty())
                m_server.scriptCompanionStream(step.companionStream.toStdString());
            m_links->succeed = !step.noHandler;
            m_linksBefore = m_links->opened.size();
            switch (step.action) {
            case Do::Press: {
                QQuickItem *item = reach(step.target, step.wait);
                QVERIFY2(item, qPrintable(where + QStringLiteral(": no ") + step.target));
                pressThroughTree(item);
                break;
            }
            case Do::Focus: {
                // Wherever it lies, beneath a popup too: what a screen reader holds of the tree it read
                // before.
                QQuickItem *item = m_window->findChild<QQuickItem *>(step.target);
                QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
                QVERIFY2(iface && iface->actionInterface(),
                         qPrintable(where + QStringLiteral(": no ") + step.target));
                const QString before = item->property("text").toString();
                iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
                typeText(step.arg);
                QCOMPARE(item->property("text").toString(), before);
                QTRY_VERIFY2_WITH_TIMEOUT(!AccessibleControls::beneathModal(m_window->activeFocusItem()),
                                          qPrintable(where + QStringLiteral(": the focus stays beneath")),
                                          kWait);
                break;
            }
            case Do::Tap:
            case Do::Type:
            case Do::Wheel: {
                QQuickItem *item = reach(step.target, step.wait);
                QVERIFY2(item, qPrintable(where + QStringLiteral(": no ") + step.target +
                                          QStringLiteral(" on screen:\n") + describeScreen(m_window)));
                if (step.action == Do::Wheel) {
                    wheelAt(QmlHarness::centreOf(item), step.arg.toInt());
                    break;
                }
                clickAt(QmlHarness::centreOf(item));
                if (step.action == Do::Type) {
                    QTRY_VERIFY2_WITH_TIMEOUT(m_window->activeFocusItem(), qPrintable(where), kWait);
                    // What the field held goes: the typed text replaces it.
                    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
                    typeText(step.arg);
                }
                break;
            }
            case Do::Key: {
                // "Down*3": the key pressed three times.
                const QStringList parts = step.arg.split(u'*');
                const QKeyCombination combination = QKeySequence(parts.first())[0];
                for (int time = 0; time < std::max(1, parts.value(1).toInt()); ++time)
                    QTest::keyClick(m_window, combination.key(), combination.keyboardModifiers());
                break;
            }
            case Do::Flick: {
                QQuickItem *item = reach(step.target, step.wait);
                QQuickItem *then = reach(step.arg, step.wait);
                QVERIFY2(item && then, qPrintable(where + QStringLiteral(": no ") + step.target +
                                                  QStringLiteral(" or ") + step.arg));
                flickAt(QmlHarness::centreOf(item));
                // The view inside the wheel coasts on: a flick, not only the snap to the nearest row.
                const QList<QQuickItem *> inside = item->findChildren<QQuickItem *>();
                const bool coasting = std::any_of(inside.begin(), inside.end(), [](const QQuickItem *child) {
                    return child->inherits("QQuickFlickable") && child->property("flicking").toBool();
                });
                QVERIFY2(coasting, qPrintable(where + QStringLiteral(": the wheel stopped with the hand")));
                // At once: no waiting for the window to come to rest, where the learner would not wait.
                QTest::mouseClick(m_window, Qt::LeftButton, {}, QmlHarness::centreOf(then));
                break;
            }
            case Do::PickFile: {
                QQuickItem *button = reach(step.target, step.wait);
                QVERIFY2(button, qPrintable(where + QStringLiteral(": no ") + step.target));
                clickAt(QmlHarness::centreOf(button));
                pickFile();
                break;
            }
            case Do::Rest: {
                if (step.arg == u"on") {
                    DevServer::UsageOverride rest;
                    rest.enforced = true;
                    rest.blockedNow = true;
                    m_server.forceUsage(kPhone.toStdString(), rest);
                } else {
                    m_server.clearUsageOverride(kPhone.toStdString());
                }
                auto *gate = m_window->findChild<MainGateViewModel *>();
                QVERIFY2(gate, qPrintable(where + QStringLiteral(": no gate, not signed in")));
                auto beat = gate->youth()->heartbeat(); // runs on by itself, as the timer's beat does
                break;
            }
            }
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(where + QStringLiteral(" failed")));
            if (!QTest::qWaitFor([&] { return seen(step); }, step.wait))
                QFAIL(qPrintable(where + QStringLiteral(": expected ") + step.expect +
                                 QStringLiteral(", the screen:\n") + describeScreen(m_window)));
            QElapsedTimer heldFor;
            if (step.see == See::Held) {
                heldFor.start();
                m_held = findTarget(m_window, Target::parse(step.expect))->property("text").toString();
            }
            if (step.see == See::Shown || step.see == See::Held || step.see == See::Stored) {
                const QString why = hidden(step.expect);
                if (!why.isEmpty())
                    QFAIL(qPrintable(where + QStringLiteral(": ") + why + QStringLiteral(", the screen:\n") +
                                     describeScreen(m_window)));
            }
            if (step.see == See::Held) {
                held(where, step, heldFor);
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(where + QStringLiteral(" failed")));
            }
            m_links->succeed = true;
            checkAccessibility(where);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(where + QStringLiteral(": what a screen reader finds")));
            saveShot(int(index), step);
        }
    }
};

QTEST_MAIN(TestClickThrough)
#include "tst_clickthrough_e2e.moc"
