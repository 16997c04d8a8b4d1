#include "AccessibleControls.h"

#include "KeyboardFocus.h"
#include "ModalKeyboardHold.h"
#include "PopupStacking.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace AccessibleControls {

namespace {

// Every Qt class this file recognises by its name, each with the Qt version it was checked on. After an
// upgrade, check each again: that the class still goes by that name, and is still what is read into it.
struct QtClass {
    const char *name;
    const char *checkedOn;
};
// Private: what an item's `Accessible` is, found among the item's children.
constexpr QtClass kAccessibleAttached{"QQuickAccessibleAttached", "6.4.2"};
// The window's popup layer.
constexpr QtClass kOverlay{"QQuickOverlay", "6.4.2"};
// Every Qt Quick Controls button.
constexpr QtClass kButton{"QQuickAbstractButton", "6.4.2"};
// A page of Qt Quick Controls, whose own role is a page tab.
constexpr QtClass kPage{"QQuickPage", "6.4.2"};
// A text: the first one shown names a popup without a title.
constexpr QtClass kText{"QQuickText", "6.4.2"};
// What keeps Qt's own interface: texts and fields, for their text interface, and what has a value Qt reads
// right (a scroll bar's position, a combo box's current text).
constexpr QtClass kQtsOwn[] = {kText,
                               {"QQuickTextInput", "6.4.2"},
                               {"QQuickTextEdit", "6.4.2"},
                               {"QQuickScrollBar", "6.4.2"},
                               {"QQuickComboBox", "6.4.2"},
                               {"QQuickRangeSlider", "6.4.2"}};
// What has a value between `from` and `to`: Qt's own interface reads its bounds from properties these
// controls do not have (a slider then reads 0 to 0), so the value is answered here.
constexpr QtClass kRanged[] = {{"QQuickSlider", "6.4.2"},
                               {"QQuickSpinBox", "6.4.2"},
                               {"QQuickDial", "6.4.2"},
                               {"QQuickProgressBar", "6.4.2"}};

bool is(const QObject *object, const QtClass &kind) {
    return object->inherits(kind.name);
}
template <std::size_t N>
bool isAny(const QObject *object, const QtClass (&kinds)[N]) {
    return std::any_of(std::begin(kinds), std::end(kinds),
                       [object](const QtClass &kind) { return is(object, kind); });
}

} // namespace

QObject *attachedOf(const QObject *item) {
    if (!item)
        return nullptr;
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), kAccessibleAttached.name) == 0)
            return child;
    return nullptr;
}

namespace {

// In the tree: what Qt puts there, an item with an `Accessible` that is not ignored.
bool inTree(const QQuickItem *item) {
    const QObject *attached = attachedOf(item);
    return attached && !attached->property("ignored").toBool();
}

// The items of the tree under one item (its children in the tree, and those of the children left out, in
// order), read once and kept until something they were read from changes: a child added or taken away under
// the item or under a child left out, an `Accessible` made for a child or its `ignored` changed. A walk over
// a long list then reads the list once, not once for each child it asks for.
class TreeChildren : public QObject {
    Q_OBJECT

public:
    explicit TreeChildren(QQuickItem *item) : m_item(item) {}

    const QList<QQuickItem *> &items() {
        if (m_stale) {
            forget();
            gather(m_item);
            m_stale = false;
        }
        return m_items;
    }

protected:
    // A child left out gets its `Accessible` as a child object of its own.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            m_stale = true;
        return false;
    }

private Q_SLOTS:
    void changed() { m_stale = true; }

private:
    void gather(QQuickItem *item) {
        m_watches << connect(item, &QQuickItem::childrenChanged, this, &TreeChildren::changed);
        for (QQuickItem *child : item->childItems()) {
            if (QObject *attached = attachedOf(child)) {
                const QMetaProperty ignored =
                    attached->metaObject()->property(attached->metaObject()->indexOfProperty("ignored"));
                m_watches << connect(attached, ignored.notifySignal(), this, changedSlot());
                if (!ignored.read(attached).toBool()) {
                    m_items << child;
                    continue;
                }
            } else {
                child->installEventFilter(this);
                m_filtered << child;
            }
            gather(child);
        }
    }

    void forget() {
        for (const QMetaObject::Connection &watch : std::as_const(m_watches))
            disconnect(watch);
        for (const QPointer<QQuickItem> &child : std::as_const(m_filtered))
            if (child)
                child->removeEventFilter(this);
        m_watches.clear();
        m_filtered.clear();
        m_items.clear();
    }

    static QMetaMethod changedSlot() {
        return staticMetaObject.method(staticMetaObject.indexOfSlot("changed()"));
    }

    QQuickItem *m_item;
    QList<QQuickItem *> m_items;
    QList<QMetaObject::Connection> m_watches;
    QList<QPointer<QQuickItem>> m_filtered;
    bool m_stale = true;
};

QQuickItem *overlayOf(const QQuickWindow *window) {
    if (!window)
        return nullptr;
    for (QQuickItem *child : window->contentItem()->childItems())
        if (is(child, kOverlay))
            return child;
    return nullptr;
}

QAccessible::Role roleOf(const QObject *attached, QAccessible::Role fallback) {
    bool ok = false;
    const int role = attached ? attached->property("role").toInt(&ok) : 0;
    return ok && role != QAccessible::NoRole ? QAccessible::Role(role) : fallback;
}

bool flag(const QObject *object, const char *name) {
    return object && object->property(name).toBool();
}

// What an item of the tree has in common, button or popup: where it is, its place in the tree, its focus.
class ItemInterface : public QAccessibleObject {
public:
    explicit ItemInterface(QQuickItem *item) : QAccessibleObject(item), m_children(item) {}

    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }
    QObject *attached() const { return attachedOf(item()); }

    QWindow *window() const override { return item()->window(); }

    QRect rect() const override {
        if (!item()->window() || !item()->isVisible())
            return {};
        const QPointF origin = item()->mapToScene(QPointF(0, 0));
        return QRect(item()->window()->mapToGlobal(origin.toPoint()), item()->size().toSize());
    }

    QAccessibleInterface *parent() const override {
        const QQuickItem *content = item()->window() ? item()->window()->contentItem() : nullptr;
        for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
            if (up == content)
                return QAccessible::queryAccessibleInterface(item()->window());
            if (inTree(up))
                return QAccessible::queryAccessibleInterface(up);
        }
        return nullptr;
    }

    const QList<QQuickItem *> &children() const { return m_children.items(); }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QQuickItem *> &found = children();
        return index >= 0 && index < found.size() ? QAccessible::queryAccessibleInterface(found.at(index))
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? int(children().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
    }

    QAccessible::Role role() const override { return roleOf(attached(), QAccessible::Client); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return attached() ? attached()->property("name").toString() : QString();
        if (kind == QAccessible::Description)
            return attached() ? attached()->property("description").toString() : QString();
        return {};
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickWindow *window = item()->window();
        state.invisible =
            !window || !window->isVisible() || !item()->isVisible() || qFuzzyIsNull(item()->opacity());
        state.offscreen =
            !window || !QRectF(QPointF(), window->size())
                            .intersects(item()->mapRectToScene(QRectF(QPointF(), item()->size())));
        state.focusable = item()->activeFocusOnTab();
        // The item with the focus, not every scope around it.
        state.focused = window && window->activeFocusItem() == item();
        // Beneath an open modal popup nothing shows: a reader reads what is on top, as the learner sees it.
        state.invisible = state.invisible || beneathModal(item());
        return state;
    }

private:
    mutable TreeChildren m_children;
};

// Roles by which an item that is not a Qt Quick Controls button declares itself one.
bool pressableRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The first text shown in `item`, read as the name of a popup without a title (a sheet that heads its body).
QString firstText(const QQuickItem *item) {
    if (!item->isVisible())
        return {};
    if (is(item, kText) && !item->property("text").toString().trimmed().isEmpty())
        return item->property("text").toString();
    for (const QQuickItem *child : item->childItems())
        if (const QString text = firstText(child); !text.isEmpty())
            return text;
    return {};
}

// Any item of the tree but texts and fields. A popup's own item is a dialog (an alert message where it has a
// `message`) named by its `title`, else the first text it shows; a button is named by its label, pressed as
// it is clicked, its states as drawn; a control with a range has its value; anything else holds other items.
// An item is asked for as it is made, before its `Accessible`, its role or its popup are set (a reader is
// told of each item as it comes): what it is is decided each time it is read.
class ControlInterface : public ItemInterface,
                         public QAccessibleActionInterface,
                         public QAccessibleValueInterface {
public:
    using ItemInterface::ItemInterface;

    QObject *popup() const { return PopupStacking::popupOf(item()); }
    // Qt Quick Controls call a page a page tab: it is what a screen holds, read and never pressed.
    bool page() const { return is(item(), kPage) && !popup(); }
    bool button() const {
        return is(item(), kButton) ||
               (!page() && !popup() && pressableRole(roleOf(attached(), QAccessible::NoRole)));
    }
    bool ranged() const { return isAny(item(), kRanged); }

    bool checkable() const { return flag(item(), "checkable") || flag(attached(), "checkable"); }
    // A row of a form that leads nowhere (`interactive` false), or a button that says it is a text (an info
    // row, "当前版本 0.1.0"), is read, not pressed.
    bool pressable() const {
        const QVariant interactive = item()->property("interactive");
        return button() && (interactive.typeId() != QMetaType::Bool || interactive.toBool()) &&
               roleOf(attached(), QAccessible::Button) != QAccessible::StaticText;
    }

    QAccessible::Role role() const override {
        if (const QObject *owner = popup())
            return owner->property("message").toString().isEmpty() ? roleOf(attached(), QAccessible::Dialog)
                                                                   : QAccessible::AlertMessage;
        if (page())
            return QAccessible::Pane;
        if (!button())
            return ItemInterface::role();
        if (!pressable())
            return QAccessible::StaticText;
        const QAccessible::Role role = roleOf(attached(), QAccessible::Button);
        // Qt Quick Controls put back their own role over the one a button declares: one that can be
        // checked reads as a check box.
        return role == QAccessible::Button && checkable() ? QAccessible::CheckBox : role;
    }

    QString text(QAccessible::Text kind) const override {
        const QString own = ItemInterface::text(kind);
        if (const QObject *owner = popup()) {
            if (kind == QAccessible::Description)
                return owner->property("message").toString();
            if (kind != QAccessible::Name || !own.isEmpty())
                return own;
            const QString title = owner->property("title").toString();
            return title.isEmpty() ? firstText(item()) : title;
        }
        if (kind == QAccessible::Name && page() && own.isEmpty())
            return item()->property("title").toString();
        if (kind != QAccessible::Name || !button() || !own.isEmpty())
            return own;
        return item()->property("text").toString();
    }

    QAccessible::State state() const override {
        QAccessible::State state = ItemInterface::state();
        if (const QObject *owner = popup())
            state.modal = flag(owner, "modal");
        if (!button())
            return state;
        state.disabled = !item()->isEnabled();
        state.checkable = checkable();
        state.checked = state.checkable && (flag(item(), "checked") || flag(attached(), "checked"));
        state.pressed = flag(item(), "down") || flag(attached(), "pressed");
        const QVariant selected = item()->property("selected");
        state.selectable = selected.typeId() == QMetaType::Bool || flag(attached(), "selectable");
        state.selected = selected.toBool() || flag(attached(), "selected");
        state.defaultButton = flag(attached(), "defaultButton");
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && button())
            return static_cast<QAccessibleActionInterface *>(this);
        if (type == QAccessible::ValueInterface && ranged())
            return static_cast<QAccessibleValueInterface *>(this);
        return ItemInterface::interface_cast(type);
    }

    QStringList actionNames() const override {
        if (!pressable())
            return {};
        QStringList names{pressAction()};
        if (checkable())
            names << toggleAction();
        if (item()->activeFocusOnTab())
            names << setFocusAction();
        return names;
    }

    void doAction(const QString &name) override {
        if (!pressable())
            return;
        if (name == pressAction() || (name == toggleAction() && checkable()))
            press(item());
        else if (name == setFocusAction() && item()->isEnabled() && !beneathModal(item()))
            item()->forceActiveFocus(Qt::OtherFocusReason);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QVariant currentValue() const override { return item()->property("value"); }
    // Set as the learner's own move: the control tells its owner as it does for a drag.
    void setCurrentValue(const QVariant &value) override {
        if (!item()->isEnabled() || beneathModal(item()))
            return;
        item()->setProperty("value", value);
        for (const char *moved : {"moved()", "valueModified()"})
            if (item()->metaObject()->indexOfSignal(moved) >= 0)
                QMetaObject::invokeMethod(item(), QByteArray(moved).chopped(2).constData());
    }
    QVariant maximumValue() const override { return item()->property("to"); }
    QVariant minimumValue() const override { return item()->property("from"); }
    QVariant minimumStepSize() const override { return item()->property("stepSize"); }
};

// Qt's own interface for texts and fields; every other item of the scene, ours.
QAccessibleInterface *factory(const QString &className, QObject *object) {
    // Asked once per class of the object's chain: answer for its own class, and leave the rest to Qt.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || className != QLatin1String(object->metaObject()->className()) || isAny(item, kQtsOwn))
        return nullptr;
    return new ControlInterface(item);
}

// Nothing beneath an open modal popup takes the focus or a key, by any route: Qt's modality keeps only the
// pointer from it. A focus request (an assistive technology's, a page's own) that lands there goes back to
// the popup on top; keys meant for it are dropped.
class ModalGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            if (auto *window = qobject_cast<QQuickWindow *>(watched))
                return beneathModal(window->activeFocusItem());
            return false;
        case QEvent::FocusIn:
            if (auto *item = qobject_cast<QQuickItem *>(watched); item && beneathModal(item))
                // Once Qt is done moving the focus: a popup that was closing has gone by then.
                QMetaObject::invokeMethod(
                    this, [focus = QPointer<QQuickItem>(item)] { takeBack(focus); }, Qt::QueuedConnection);
            return false;
        default:
            return false;
        }
    }

private:
    static void takeBack(QQuickItem *focus) {
        if (!focus || !focus->hasActiveFocus() || !beneathModal(focus))
            return;
        if (QQuickItem *top = topModal(focus->window()))
            top->forceActiveFocus(Qt::PopupFocusReason);
    }
};

} // namespace

void install() {
    QAccessible::installFactory(&factory);
    static ModalGuard guard;
    QCoreApplication::instance()->installEventFilter(&guard);
}

QQuickItem *topModal(const QQuickWindow *window) {
    const QQuickItem *overlay = overlayOf(window);
    QQuickItem *top = nullptr;
    for (QQuickItem *popupItem : overlay ? overlay->childItems() : QList<QQuickItem *>()) {
        const QObject *popup = PopupStacking::popupOf(popupItem);
        if (popup && popupItem->isVisible() && flag(popup, "modal") &&
            (!top || PopupStacking::drawnAbove(popupItem, top)))
            top = popupItem;
    }
    return top;
}

bool beneathModal(const QQuickItem *item) {
    const QQuickItem *overlay = item ? overlayOf(item->window()) : nullptr;
    if (!overlay)
        return false;
    for (const QQuickItem *popupItem : overlay->childItems()) {
        const QObject *popup = PopupStacking::popupOf(popupItem);
        if (popup && popupItem->isVisible() && flag(popup, "modal") &&
            !ModalKeyboardHold::reaches(item, popupItem))
            return true;
    }
    return false;
}

bool press(QQuickItem *item) {
    if (!item || !item->isEnabled() || !item->isVisible() || beneathModal(item))
        return false;
    if (is(item, kButton)) {
        KeyboardFocus::clickBySpace(item);
        return true;
    }

    // An item clicked through its focus ring does there what its click does.
    const QList<KeyboardFocus *> rings = item->findChildren<KeyboardFocus *>();
    for (KeyboardFocus *ring : rings) {
        if (ring->target() == item) {
            Q_EMIT ring->activated();
            return true;
        }
    }
    if (item->metaObject()->indexOfSignal("clicked()") >= 0)
        return QMetaObject::invokeMethod(item, "clicked");
    if (QObject *attached = attachedOf(item))
        return QMetaObject::invokeMethod(attached, "pressAction");
    return false;
}

} // namespace AccessibleControls

#include "AccessibleControls.moc"
