#pragma once

#include "PopupWindowFilter.h"

// The keyboard half of a full-window modal popup. Qt's modality keeps the mouse from what lies beneath the
// popup but not the keyboard: an alert beneath that opens after it takes the focus, and Escape then closes
// it unseen. While `active`, key presses and releases are swallowed at the window unless the item with the
// focus lies in `popup` or in a popup stacked above it (drawn later: a higher z, or the same z and added
// later), which stays usable as the popup above everything else.
class ModalKeyboardHold : public PopupWindowFilter {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ModalKeyboardHold(QObject *parent = nullptr) : PopupWindowFilter(parent) {}

    // Whether a key for `focus` gets through while the hold is on, with `popupItem` the popup's own item in
    // the window's popup layer.
    static bool reaches(const QQuickItem *focus, const QQuickItem *popupItem);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
