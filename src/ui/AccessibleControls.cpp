#include "AccessibleControls.h"

#include "KeyboardFocus.h"
#include "ModalKeyboardHold.h"
#include "PopupStacking.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace AccessibleControls {

QObject *attachedOf(const QObject *item) {
    if (!item)
        return nullptr;
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    return nullptr;
}

namespace {

// In the tree: what Qt puts there, an item with an `Accessible` that is not ignored.
bool inTree(const QQuickItem *item) {
    const QObject *attached = attachedOf(item);
    return attached && !attached->property("ignored").toBool();
}

// The items of the tree under `item`: its children in it, and those of the children left out, in order.
void treeChildren(const QQuickItem *item, QList<QQuickItem *> &found) {
    for (QQuickItem *child : item->childItems()) {
        if (inTree(child))
            found << child;
        else
            treeChildren(child, found);
    }
}

QQuickItem *overlayOf(const QQuickWindow *window) {
    if (!window)
        return nullptr;
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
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
    explicit ItemInterface(QQuickItem *item) : QAccessibleObject(item) {}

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

    QList<QQuickItem *> children() const {
        QList<QQuickItem *> found;
        treeChildren(item(), found);
        return found;
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QQuickItem *> found = children();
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
        return state;
    }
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

// Any other item of the tree: a button where it is one (named by its label, pressed as it is clicked, its
// states as drawn), else what holds other items. An item is made part of the tree before its role is set,
// and asked for then: whether it is a button is decided as it is read.
class ControlInterface : public ItemInterface, public QAccessibleActionInterface {
public:
    using ItemInterface::ItemInterface;

    // Qt Quick Controls call a page a page tab: it is what a screen holds, read and never pressed.
    bool page() const { return item()->inherits("QQuickPage"); }
    bool button() const {
        return item()->inherits("QQuickAbstractButton") ||
               (!page() && pressableRole(roleOf(attached(), QAccessible::NoRole)));
    }

    bool checkable() const { return flag(item(), "checkable") || flag(attached(), "checkable"); }
    // A row of a form that leads nowhere (`interactive` false) is read, not pressed.
    bool pressable() const {
        const QVariant interactive = item()->property("interactive");
        return button() && (interactive.typeId() != QMetaType::Bool || interactive.toBool());
    }

    QAccessible::Role role() const override {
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
        if (kind == QAccessible::Name && page() && ItemInterface::text(kind).isEmpty())
            return item()->property("title").toString();
        if (kind != QAccessible::Name || !button())
            return ItemInterface::text(kind);
        const QString name = attached() ? attached()->property("name").toString() : QString();
        return name.isEmpty() ? item()->property("text").toString() : name;
    }

    QAccessible::State state() const override {
        QAccessible::State state = ItemInterface::state();
        if (!button())
            return state;
        state.invisible = state.invisible || beneathModal(item());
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
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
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
};

// The first text shown in `item`, read as the name of a popup without a title (a sheet that heads its body).
QString firstText(const QQuickItem *item) {
    if (!item->isVisible())
        return {};
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty())
        return item->property("text").toString();
    for (const QQuickItem *child : item->childItems())
        if (const QString text = firstText(child); !text.isEmpty())
            return text;
    return {};
}

// A popup: a dialog named by its title (else the first text it shows), its message its description.
class PopupInterface : public ItemInterface {
public:
    using ItemInterface::ItemInterface;

    QObject *popup() const { return PopupStacking::popupOf(item()); }

    QAccessible::Role role() const override {
        if (!popup()->property("message").toString().isEmpty())
            return QAccessible::AlertMessage;
        return roleOf(attached(), QAccessible::Dialog);
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = attached() ? attached()->property("name").toString() : QString();
            if (!name.isEmpty())
                return name;
            const QString title = popup()->property("title").toString();
            return title.isEmpty() ? firstText(item()) : title;
        }
        case QAccessible::Description:
            return popup()->property("message").toString();
        default:
            return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = ItemInterface::state();
        state.modal = flag(popup(), "modal");
        return state;
    }
};

// What keeps Qt's own interface: texts and fields (their text interface), and what has a value.
bool qtsOwn(const QQuickItem *item) {
    for (const char *kind :
         {"QQuickText", "QQuickTextInput", "QQuickTextEdit", "QQuickSlider", "QQuickRangeSlider",
          "QQuickSpinBox", "QQuickScrollBar", "QQuickDial", "QQuickProgressBar", "QQuickComboBox"})
        if (item->inherits(kind))
            return true;
    return false;
}

QAccessibleInterface *factory(const QString &className, QObject *object) {
    // Asked once per class of the object's chain: answer for its own class, and leave the rest to Qt.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || className != QLatin1String(object->metaObject()->className()) || !attachedOf(item))
        return nullptr;
    if (PopupStacking::popupOf(item))
        return new PopupInterface(item);
    if (qtsOwn(item))
        return nullptr;
    return new ControlInterface(item);
}

} // namespace

void install() {
    QAccessible::installFactory(&factory);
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
    if (item->inherits("QQuickAbstractButton")) {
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
