/*
 * Keeps the robot settings (language, voice, model preference, auto-speak) in memory and writes
 * each one through to the user defaults, along with a map of fetched catalogs keyed by language
 * code. One shared instance serves both C++ and QML. Each setter emits its own signal only when
 * the value really differs. The catalog in use, the language in effect and its label are derived
 * values: every mutator snapshots them with derived() before changing state and passes the
 * snapshot to announceDerived afterwards, so their signals fire only when they actually moved.
 * loadCatalog fetches the catalog for the language in effect and stores it through setCatalog;
 * followLanguage switches the active language first, then loads.
 */
#include "RobotStore.h"

#include "AppSession.h"
#include "ErrorText.h"
#include "Platform.h"
#include "RobotsAPIClient.h"
#include "RobotsLogging.h"
#include "Settled.h"
#include "UserDefaults.h"

#include <QPointer>
#include <QQmlEngine>

namespace {

const QString kDefaultLanguage = QStringLiteral("zh-CN");
const QString kDefaultModelPref = QStringLiteral("auto");

// A stored value counts only when it was stored as a text.
std::optional<QString> storedText(const UserDefaults &defaults, const QString &key) {
    const QVariant value = defaults.object(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

RobotStore::RobotStore(QObject *parent) : QObject(parent) {
    const UserDefaults &defaults = Platform::userDefaults();
    m_language = storedText(defaults, kLanguageKey).value_or(kDefaultLanguage);
    // No stored voice leaves m_voice empty, meaning no voice was chosen, unlike the language and
    // model preference, which get defaults.
    m_voice = storedText(defaults, kVoiceKey);
    m_modelPref = storedText(defaults, kModelPrefKey).value_or(kDefaultModelPref);
    const QVariant autoSpeak = defaults.object(kAutoSpeakKey);
    // Auto-speak is on unless a bool was stored; a stored value of any other type is ignored.
    m_autoSpeak = autoSpeak.typeId() == QMetaType::Bool ? autoSpeak.toBool() : true;
}

RobotStore &RobotStore::shared() {
    // Created on first use and never deleted, so it outlives every QML engine; initialisation of a
    // function-local static is thread-safe.
    static RobotStore *const instance = new RobotStore();
    return *instance;
}

RobotStore *RobotStore::create(QQmlEngine *, QJSEngine *) {
    RobotStore *store = &shared();
    // QML singleton factory: C++ ownership keeps the engine from deleting the shared store when
    // the engine is torn down.
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

RobotStore::Derived RobotStore::derived() const {
    return {catalog(), languageInEffect(), languageLabel()};
}

// Compares a snapshot taken before a change with the current values and emits one signal for each
// derived value that differs.
void RobotStore::announceDerived(const Derived &before) {
    const Derived after = derived();
    if (after.languageInEffect != before.languageInEffect)
        Q_EMIT languageInEffectChanged();
    if (!(after.catalog == before.catalog))
        Q_EMIT catalogChanged();
    if (after.languageLabel != before.languageLabel)
        Q_EMIT languageLabelChanged();
}

// catalogsChanged fires only for a new or different map entry, while catalogChanged fires only if
// the catalog in use changed; storing a catalog for a language that is neither in effect nor
// chosen changes the map but not the catalog in use.
void RobotStore::setCatalog(const QString &code, const RobotCatalog &catalog) {
    const Derived before = derived();
    const auto existing = m_catalogs.constFind(code);
    const bool changed = existing == m_catalogs.cend() || !(*existing == catalog);
    m_catalogs.insert(code, catalog);
    if (changed)
        Q_EMIT catalogsChanged();
    announceDerived(before);
}

// Writes the defaults and drops any active-language override even when the language is unchanged;
// activeLanguageChanged fires only if an override existed.
void RobotStore::setLanguage(const QString &language) {
    const Derived before = derived();
    const bool changed = language != m_language;
    const bool hadActive = m_activeLanguage.has_value();
    m_language = language;
    Platform::userDefaults().setString(kLanguageKey, language);
    m_activeLanguage.reset();
    if (changed)
        Q_EMIT languageChanged();
    if (hadActive)
        Q_EMIT activeLanguageChanged();
    announceDerived(before);
}

void RobotStore::setActiveLanguage(const std::optional<QString> &language) {
    // An equal value returns before the snapshot, so nothing is announced; nullopt clears the
    // override.
    if (language == m_activeLanguage)
        return;
    const Derived before = derived();
    m_activeLanguage = language;
    Q_EMIT activeLanguageChanged();
    announceDerived(before);
}

void RobotStore::resetActiveLanguage() {
    setActiveLanguage(std::nullopt);
}

void RobotStore::setVoice(const std::optional<QString> &voice) {
    const bool changed = voice != m_voice;
    m_voice = voice;
    // Clearing the voice removes the key, so the next start reads no stored voice rather than an
    // empty text.
    if (voice)
        Platform::userDefaults().setString(kVoiceKey, *voice);
    else
        Platform::userDefaults().remove(kVoiceKey);
    if (changed)
        Q_EMIT voiceChanged();
}

void RobotStore::setVoiceText(const QString &voice) {
    // From QML an empty text stands for no chosen voice.
    setVoice(voice.isEmpty() ? std::nullopt : std::optional<QString>(voice));
}

void RobotStore::setModelPref(const QString &pref) {
    const bool changed = pref != m_modelPref;
    m_modelPref = pref;
    Platform::userDefaults().setString(kModelPrefKey, pref);
    if (changed)
        Q_EMIT modelPrefChanged();
}

void RobotStore::setAutoSpeak(bool on) {
    const bool changed = on != m_autoSpeak;
    m_autoSpeak = on;
    Platform::userDefaults().setBool(kAutoSpeakKey, on);
    if (changed)
        Q_EMIT autoSpeakChanged();
}

// Falls back in order: the catalog stored for the language in effect, then the one for the chosen
// language, then the built-in one. For example, with the language in effect "en", only a "zh-CN"
// catalog stored and "zh-CN" chosen, the "zh-CN" catalog is used.
RobotCatalog RobotStore::catalog() const {
    if (const auto inEffect = m_catalogs.constFind(languageInEffect()); inEffect != m_catalogs.cend())
        return *inEffect;
    if (const auto own = m_catalogs.constFind(m_language); own != m_catalogs.cend())
        return *own;
    return builtInCatalog();
}

QString RobotStore::languageLabel() const {
    const QString code = languageInEffect();
    // Unlike speechLanguage, this does not consult the built-in catalog; a language the catalog in
    // use lacks is shown as its bare code.
    if (const auto language = catalog().language(code))
        return language->label;
    return code;
}

std::optional<RobotCatalog::Voice> RobotStore::voiceForScene(const QString &sceneId) const {
    const RobotCatalog inUse = catalog();
    // A chosen voice wins only when the catalog in use has it; otherwise the scene robot's default
    // voice is looked up in that same catalog.
    if (const auto chosen = inUse.voice(m_voice))
        return chosen;
    // A fetched catalog may come without scenes or robots; then there is no robot whose voice to take.
    const auto robot = inUse.robot(sceneId);
    if (!robot)
        return std::nullopt;
    return inUse.voice(robot->defaultVoice);
}

QString RobotStore::speechLanguage() const {
    const QString code = languageInEffect();
    if (const auto language = catalog().language(code))
        return language->ttsLocale;
    // The built-in catalog supplies the locale when the catalog in use lacks the language; the raw
    // code is the last resort.
    if (const auto language = builtInCatalog().language(code))
        return language->ttsLocale;
    return code;
}

RobotCharacter RobotStore::robotFor(const QString &sceneId) const {
    // An unknown scene yields a default-constructed robot or scene rather than an empty optional.
    return catalog().robot(sceneId).value_or(RobotCharacter{});
}

RobotScene RobotStore::sceneFor(const QString &sceneId) const {
    return catalog().scene(sceneId).value_or(RobotScene{});
}

QCoro::Task<void> RobotStore::loadCatalog(AppSession *session, bool force) {
    // Everything taken from the session and the store is read before the first wait.
    const QString code = languageInEffect();
    // A stored catalog is fetched again only when forced.
    if (!force && m_catalogs.contains(code))
        co_return;
    if (!session)
        co_return;
    // The QPointer turns null if this store is destroyed during the wait, and it is checked before
    // any member is touched.
    QPointer<RobotStore> self(this);
    Settled<std::optional<RobotCatalog>> answer =
        co_await settle(RobotsAPIClient().fetchCatalog(code, *session));
    if (!answer) {
        // The catalog in use stays; the next language change or sign-in asks again.
        qCInfo(lcRobots) << "robot catalog not loaded:" << failureSummary(answer.failure());
        co_return;
    }
    const std::optional<RobotCatalog> fetched = std::move(answer).take();
    if (!fetched) // no address to ask
        co_return;
    if (!self)
        co_return;
    // The lookups of the catalog in use need at least one scene and one robot.
    if (fetched->scenes.isEmpty() || fetched->robots.isEmpty())
        co_return;
    // Stored under the code read before the wait, so a late answer lands under its own language
    // even if the language in effect has changed meanwhile.
    setCatalog(code, *fetched);
}

QCoro::Task<bool> RobotStore::followLanguage(std::optional<QString> code, AppSession *session) {
    // False when there is no code, the code is empty or it is already in effect; otherwise true
    // once the load has been tried, whatever its outcome.
    if (!code || code->isEmpty() || *code == languageInEffect())
        co_return false;
    // Following the chosen language clears the override instead of repeating the same code as an
    // override.
    setActiveLanguage(*code == m_language ? std::nullopt : code);
    co_await loadCatalog(session, false);
    co_return true;
}
