#include "SettingsStore.h"

#include "AppSession.h"
#include "Brand.h"
#include "SettingsLogging.h"

namespace {

SettingsItem fallbackItem(QString id, QString type, QString title) {
    SettingsItem item;
    item.id = std::move(id);
    item.type = std::move(type);
    item.title = std::move(title);
    return item;
}

SettingsItem linkItem(QString id, QString title, const QUrl &url) {
    SettingsItem item = fallbackItem(std::move(id), QStringLiteral("link"), std::move(title));
    item.url = url.toString(QUrl::FullyEncoded);
    return item;
}

} // namespace

SettingsStore::SettingsStore(QObject *parent) : SettingsStore(QString(), nullptr, parent) {}

SettingsStore::SettingsStore(QString pageId, AppSession *session, QObject *parent)
    : ScreenViewModel(parent), m_pageId(std::move(pageId)) {
    setSession(session);
    // A page that failed to load is the built-in one, in place as the load ends.
    connect(this, &ScreenViewModel::errorChanged, this, [this] {
        if (hasError())
            showFallback();
    });
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::setPageId(const QString &pageId) {
    if (pageId == m_pageId)
        return;
    m_pageId = pageId;
    Q_EMIT pageIdChanged();
}

SettingsPageDocument SettingsStore::localFallbackPage(const QString &pageId) {
    SettingsItem version =
        fallbackItem(QStringLiteral("version"), QStringLiteral("info"), QStringLiteral("当前版本"));
    version.valueFrom = QStringLiteral("app_version");
    SettingsSection about;
    about.id = QStringLiteral("about");
    about.title = QStringLiteral("关于与协议");
    about.items = {
        version, linkItem(QStringLiteral("terms"), QStringLiteral("用户协议"), Brand::userTermsURL()),
        linkItem(QStringLiteral("privacy_policy"), QStringLiteral("隐私政策"), Brand::privacyPolicyURL()),
        linkItem(QStringLiteral("children_policy"), QStringLiteral("儿童个人信息保护规则"),
                 Brand::childrenPrivacyURL())};
    SettingsPageDocument page;
    page.schemaVersion = QStringLiteral("1.0");
    page.pageId = pageId;
    page.revision = 0;
    page.title = pageId == rootPageId ? QStringLiteral("我的") : QStringLiteral("设置");
    page.sections = {about};
    return page;
}

QCoro::Task<> SettingsStore::load() {
    AppSession *session = this->session();
    if (!session) {
        qCWarning(lcSettings) << "settings page" << m_pageId << "has no session; showing the built-in page";
        showFallback();
        co_return;
    }
    const auto show = [this](SettingsPageResponse response) {
        m_confirmed = response.prefs;
        // A switch flipped while the page loaded keeps what the learner chose: its save, still out, decides
        // that key, and this answer may have been written before the server had it.
        SettingsPrefs prefs = std::move(response.prefs);
        for (auto it = m_pendingSaves.cbegin(); it != m_pendingSaves.cend(); ++it) {
            if (const auto shown = m_prefs.constFind(it.key()); shown != m_prefs.constEnd())
                prefs.insert(it.key(), *shown);
        }
        setDocument(std::move(response.page));
        setPrefs(std::move(prefs));
        applyDarkMode();
        setUsedFallback(false);
        m_failureTold = false;
        setMessage(std::nullopt);
    };
    // Loads of one appearance overlap and each applies its own result; abandonLoads() ends the appearance.
    co_await awaitLoad(appearance(), m_client.fetchPage(m_pageId, *session), show, lcSettings,
                       "settings page not loaded:", FailurePlace::InPlace);
}

void SettingsStore::showFallback() {
    m_confirmed.clear();
    setDocument(localFallbackPage(m_pageId));
    setPrefs({});
    setUsedFallback(true);
    if (!m_failureTold)
        setMessage(fallbackMessage);
    m_failureTold = true;
}

QCoro::Task<> SettingsStore::updatePref(SettingsItem item, bool value) {
    if (!item.key)
        co_return;
    const Appearance self = appearance();
    AppSession *session = this->session();
    const QString key = *item.key;
    const quint64 number = ++m_saveCounter;
    m_newestSave.insert(key, number);
    if (m_pendingSaves[key]++ == 0 && key == darkModeKey && session)
        m_darkBeforeSaves = session->darkMode();

    setPref(key, FlexibleValue::boolean(value));
    applyDarkMode();

    Settled<SettingsPrefs> saved;
    if (session) {
        QMap<QString, bool> change; // built apart: gcc 12 miscompiles brace lists inside co_await
        change.insert(key, value);
        // The answer is taken below, by what is still out for the key; so is a failure, told only for the
        // newest save of the key, in words of its own.
        saved = co_await awaitWrite(
            m_client.savePrefs(change, *session), [](const SettingsPrefs &) {}, lcSettings,
            "saving a preference failed:", FailurePlace::Silent);
    } else {
        qCInfo(lcSettings) << "saving" << key << "failed: no session";
    }
    if (!self.alive())
        co_return;
    if (--m_pendingSaves[key] == 0)
        m_pendingSaves.remove(key);

    const bool newest = m_newestSave.value(key) == number;
    if (saved) {
        // The server holds what it echoed; without an echo of this key, what was sent.
        m_confirmed.insert(key, saved->value(key, FlexibleValue::boolean(value)));
        for (auto it = saved->begin(); it != saved->end(); ++it) {
            if (it.key() == key && !newest)
                continue; // a newer choice of this key is on screen; its own save decides
            if (it.key() != key)
                m_confirmed.insert(it.key(), it.value());
            setPref(it.key(), it.value());
        }
        applyDarkMode();
        co_return;
    }

    if (!newest)
        co_return; // superseded: the newer save restores or keeps the value
    const auto confirmed = m_confirmed.constFind(key);
    setPref(key, confirmed != m_confirmed.constEnd() ? std::optional(*confirmed) : std::nullopt);
    setMessage(saveFailedMessage);
    if (key == darkModeKey && m_prefs.value(key).kind() != FlexibleValue::Kind::Bool && this->session())
        this->session()->setDarkMode(
            m_darkBeforeSaves); // no boolean to go back to: undo the optimistic switch
    applyDarkMode();
}

SettingsPrefs SettingsStore::shownPrefs() const {
    SettingsPrefs shown = m_prefs;
    const auto dark = shown.constFind(darkModeKey);
    if (session() && (dark == shown.constEnd() || dark->kind() != FlexibleValue::Kind::Bool))
        shown.insert(darkModeKey, FlexibleValue::boolean(session()->darkMode()));
    return shown;
}

void SettingsStore::applyDarkMode() {
    const auto value = m_prefs.constFind(darkModeKey);
    if (value == m_prefs.constEnd() || value->kind() != FlexibleValue::Kind::Bool || !session())
        return;
    session()->setDarkMode(value->boolValue());
}

void SettingsStore::carryOver(const SettingsStore &previous) {
    if (!previous.m_document)
        return;
    m_confirmed = previous.m_confirmed;
    m_failureTold = previous.m_failureTold;
    setDocument(*previous.m_document);
    setPrefs(previous.m_prefs);
}

void SettingsStore::abandonLoads() {
    dropAppearance();
    setLoading(false);
}

void SettingsStore::requestLoad() {
    load();
}

void SettingsStore::setToggle(int section, int row, bool value) {
    if (!m_document || section < 0 || section >= m_document->sections.size())
        return;
    const QList<SettingsItem> &items = m_document->sections.at(section).items;
    if (row < 0 || row >= items.size())
        return;
    updatePref(items.at(row), value);
}

void SettingsStore::setDocument(SettingsPageDocument document) {
    if (m_document == document)
        return;
    m_document = std::move(document);
    Q_EMIT documentChanged();
}

void SettingsStore::setPrefs(SettingsPrefs prefs) {
    if (prefs == m_prefs)
        return;
    m_prefs = std::move(prefs);
    Q_EMIT prefsChanged();
}

void SettingsStore::setPref(const QString &key, std::optional<FlexibleValue> value) {
    const auto current = m_prefs.constFind(key);
    if (!value) {
        if (current == m_prefs.constEnd())
            return;
        m_prefs.remove(key);
    } else {
        if (current != m_prefs.constEnd() && *current == *value)
            return;
        m_prefs.insert(key, *value);
    }
    Q_EMIT prefsChanged();
}

void SettingsStore::setUsedFallback(bool used) {
    if (used == m_usedFallback)
        return;
    m_usedFallback = used;
    Q_EMIT usedFallbackChanged();
}
