#pragma once

#include "PopupWindowFilter.h"

// The mouse wheel for a popup that can open above a modal one: an alert on the sign-in cover or on a sheet, a
// menu of a sheet, the questionnaire over the rest notice. Qt 6.4's popup layer drops a wheel event over any
// item that one of the modal popups open in the window does not hold, before any item sees it, even when the
// item lies in a popup stacked above that modal one: such a popup would scroll only by keys and drags. While
// `active`, a wheel event where `popup` is what the learner sees (it is drawn on top at the pointer, and no
// modal popup lies above it) goes to the window's items as it would with `popup` alone in the layer; a wheel
// anywhere else is left to the layer.
class PopupWheel : public PopupWindowFilter {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PopupWheel(QObject *parent = nullptr) : PopupWindowFilter(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
