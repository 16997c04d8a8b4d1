#pragma once

class QObject;
class QQuickItem;
class QQuickWindow;

// What assistive technology reads from the app's controls and popups, and what its press does. Qt Quick (6.4)
// leaves a button's press action doing nothing, its name empty unless one is set, a greyed-out one enabled,
// a choice drawn as chosen untold, and a popup an unnamed dialog over controls that still act. Installed once
// before the first window is made, this answers for every button (every Qt Quick Controls button, and any
// item that declares itself a button to assistive technology) and every popup, so no screen has to:
// - a button's name is its `Accessible.name`, else its visible `text`;
// - it has exactly one press action, which does what a click does: a Space press and release for a Qt Quick
//   Controls button (its click, a checkable one toggled), the focus ring's activation for an item clicked
//   through one (FocusRing, what Return does), else its `clicked()`; a checkable one also toggles;
// - a form row that leads nowhere (`interactive` false) reads as text, with no action;
// - it is disabled while not `enabled`; checkable and checked as it (or its `Accessible`) says; selectable
//   and selected where it has a `selected` flag (a chip, a tile of a choice);
// - a popup is a dialog (an alert message where it has a `message`) named by its `title` (else the first text
//   it shows), its `message` its description.
// - a page is a pane named by its `title`, never pressed;
// - a slider, spin box, dial or progress bar has its value between `from` and `to`;
// - anything else in the tree (a pane, a group) is focused only while it has the focus itself, not
//   while something in it has;
// - beneath an open modal popup nothing shows, a press is refused, and neither the focus nor a key reaches
//   anything (a focus request lands in the popup on top instead).
// Texts, fields, scroll bars and combo boxes keep Qt's own accessible interface.
namespace AccessibleControls {

// Installs the factory, and the hold on what lies beneath a modal popup; once the application object exists.
void install();

// The item's `Accessible` attached object, or null while it has none (Qt leaves such an item out of the
// tree). Found without making one.
QObject *attachedOf(const QObject *item);
// Whether `item` lies beneath a modal popup open in its window.
bool beneathModal(const QQuickItem *item);
// The own item (in the popup layer) of the modal popup on top in `window`, or null while none is open.
QQuickItem *topModal(const QQuickWindow *window);
// Does to `item` what a click does (see above); false when it cannot be pressed now (disabled, hidden,
// beneath a modal popup).
bool press(QQuickItem *item);

} // namespace AccessibleControls
