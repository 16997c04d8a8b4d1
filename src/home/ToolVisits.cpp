/*
 * Keeps each dock-opened page's tool key until the page is destroyed, and logs a tool click
 * whenever that page shows.
 */
#include "ToolVisits.h"

void ToolVisits::opened(QObject *page, const QString &key) {
    if (!page)
        return;
    if (!m_keys.contains(page))
        connect(page, &QObject::destroyed, this, [this, page] { m_keys.remove(page); });
    m_keys.insert(page, key);
    shown(page);
}

void ToolVisits::shown(QObject *page) {
    const auto found = m_keys.constFind(page);
    if (found != m_keys.constEnd())
        m_tools.logToolClick(*found);
}
