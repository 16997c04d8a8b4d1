/*
 * Turns the store's page document and shown preferences into section and row list models for the
 * settings page. `setStore` wires the store's document, preference, destruction and session
 * signals to `rebuild`. `followSession` also rebuilds on the session's dark-mode changes.
 * `rebuild` reuses each section's row model by key. The class also holds the logout confirmation,
 * forwards switches to the store, and keeps the fallback for a link that did not open.
 */
#include "SettingsPageViewModel.h"

#include "AppSession.h"

SettingsPageViewModel::SettingsPageViewModel(QObject *parent)
    : QObject(parent), m_version(SettingsRows::appVersion()) {}

// The old store is disconnected before the new one is wired, so its late signals no longer rebuild
// this page.
void SettingsPageViewModel::setStore(SettingsStore *store) {
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &SettingsStore::documentChanged, this, &SettingsPageViewModel::rebuild);
        connect(m_store, &SettingsStore::prefsChanged, this, &SettingsPageViewModel::rebuild);
        connect(m_store, &QObject::destroyed, this, &SettingsPageViewModel::rebuild);
        connect(m_store, &SettingsStore::sessionChanged, this, &SettingsPageViewModel::followSession);
    }
    followSession();
    Q_EMIT storeChanged();
}

void SettingsPageViewModel::followSession() {
    // The previous dark-mode connection is dropped first, so a new session or a repeated call
    // never stacks connections.
    disconnect(m_darkMode);
    if (m_store && m_store->session())
        m_darkMode =
            connect(m_store->session(), &AppSession::darkModeChanged, this, &SettingsPageViewModel::rebuild);
    rebuild();
}

QString SettingsPageViewModel::footerVersion() const {
    // Without a known version, the footer ends right after "v".
    return QStringLiteral("岚帆伴 v") + m_version.value_or(QString());
}

QString SettingsPageViewModel::footerHelp() const {
    return QStringLiteral("心理援助热线 12356 · 客服 ") + supportEmail;
}

// Only "logout" is handled here, and it only opens the question; `signOut` does the signing out.
void SettingsPageViewModel::activate(const QString &action) {
    if (action == QStringLiteral("logout"))
        setConfirmLogout(true);
}

// The question closes first. Without a store or a session, nothing else happens.
void SettingsPageViewModel::signOut() {
    setConfirmLogout(false);
    if (m_store && m_store->session())
        m_store->session()->signOut();
}

void SettingsPageViewModel::dismissLogout() {
    setConfirmLogout(false);
}

void SettingsPageViewModel::toggle(int sectionIndex, int itemIndex, bool value) {
    if (m_store)
        m_store->setToggle(sectionIndex, itemIndex, value);
}

void SettingsPageViewModel::openLink(int sectionIndex, int itemIndex) {
    // Positions outside the document are ignored.
    const SettingsPageDocument *document = m_store && m_store->document() ? &*m_store->document() : nullptr;
    if (!document || sectionIndex < 0 || sectionIndex >= document->sections.size())
        return;
    const QList<SettingsItem> &items = document->sections.at(sectionIndex).items;
    if (itemIndex < 0 || itemIndex >= items.size())
        return;
    // The address as the page has it, not as a view passed it on.
    const QUrl url = SettingsRows::linkTarget(items.at(itemIndex));
    if (url.isEmpty())
        return;
    // A fallback is remembered by section index and item id, so `rebuild` finds the row again. An
    // open that yields no fallback clears any earlier one.
    if (const std::optional<LinkFallback> fallback = LinkFallback::open(url))
        m_failedLink = FailedLink{sectionIndex, items.at(itemIndex).id, *fallback};
    else
        m_failedLink.reset();
    rebuild();
}

// A preference change rebuilds the rows too: building them is cheap next to drawing, and the lists signal
// only the switches whose value moved.
void SettingsPageViewModel::rebuild() {
    const SettingsPageDocument *document = m_store && m_store->document() ? &*m_store->document() : nullptr;
    const SettingsPrefs prefs = m_store ? m_store->shownPrefs() : SettingsPrefs();

    QList<SettingsSectionData> sections;
    QHash<QString, SettingsRowListModel *> rowModels;
    QHash<QString, int> occurrences;
    for (int s = 0; document && s < document->sections.size(); ++s) {
        const SettingsSection &section = document->sections.at(s);
        QList<SettingsRowData> rows;
        for (int i = 0; i < section.items.size(); ++i) {
            const SettingsItem &item = section.items.at(i);
            // Hidden types are skipped, but `itemIndex` keeps the document position, so `toggle`
            // and `openLink` address the document's item.
            if (!SettingsRows::isShownType(item.type))
                continue;
            SettingsRowData row = SettingsRowData::from(item, prefs, m_version);
            row.sectionIndex = s;
            row.itemIndex = i;
            row.divider = true;
            if (m_failedLink && m_failedLink->sectionIndex == s && m_failedLink->itemId == row.itemId &&
                row.linkActive) {
                row.linkFallbackHint = m_failedLink->fallback.hint;
                row.linkFallbackValue = m_failedLink->fallback.value;
            }
            rows.append(std::move(row));
        }
        // Sections with no shown row are left out, and the last row of a section has no divider.
        if (rows.isEmpty())
            continue;
        rows.last().divider = false;

        // Repeated section ids get separate keys, for example two "account" sections become
        // "account#0" and "account#1". Each key takes back its previous model, so the view keeps
        // the same list object across rebuilds.
        const QString key = section.id + u'#' + QString::number(occurrences[section.id]++);
        SettingsRowListModel *model = m_rowModels.take(key);
        if (!model)
            model = new SettingsRowListModel(this);
        model->replaceAll(std::move(rows));
        rowModels.insert(key, model);
        sections.append({section.id, section.title.value_or(QString()), model});
    }
    m_sections.replaceAll(std::move(sections));
    // The sections gone from the page take their rows with them, once the view has let go of them.
    for (SettingsRowListModel *gone : std::as_const(m_rowModels))
        gone->deleteLater();
    m_rowModels = std::move(rowModels);

    const bool root = document && document->pageId == SettingsStore::rootPageId;
    if (root != m_isRoot) {
        m_isRoot = root;
        Q_EMIT isRootChanged();
    }
}

// The signal fires only on a real change.
void SettingsPageViewModel::setConfirmLogout(bool confirm) {
    if (confirm == m_confirmLogout)
        return;
    m_confirmLogout = confirm;
    Q_EMIT confirmLogoutChanged();
}
