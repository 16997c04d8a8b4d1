#pragma once

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "HomeTools.h"

// "home_tool_click" with the tool's key each time a page opened from the tool dock becomes the current page
// of the home stack: when it is pushed, and again whenever the learner comes back to it from a page above.
class ToolVisits : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // `page` was just pushed for the tool `key` and is on show.
    Q_INVOKABLE void opened(QObject *page, const QString &key);
    // `page` became the current page of the stack (any page; those not opened from the dock are ignored).
    Q_INVOKABLE void shown(QObject *page);

private:
    HomeTools m_tools;
    QHash<QObject *, QString> m_keys;
};
