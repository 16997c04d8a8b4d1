/*
 * Backs the companion settings sheet. The presenter writes `current`, `appear` copies it into the
 * editable persona and name, the learner edits them, and `save` sends them through the settings
 * client. The persona rows and every text come from the robot store's language and are rebuilt
 * when it changes. A save never writes `m_current`: the stored result leaves through `saved` for
 * the presenter to set back.
 */
#include "CompanionSettingsSheetViewModel.h"

#include "AppSession.h"
#include "CompanionLogging.h"
#include "Graphemes.h"
#include "RobotStore.h"

namespace {

const QString personaKey = QStringLiteral("persona");
const QString nameKey = QStringLiteral("name");
const QString reminderKey = QStringLiteral("reminder");

// A value of any other type, a number say, counts as absent rather than being converted.
std::optional<QString> textOf(const QVariantMap &map, const QString &key) {
    const QVariant value = map.value(key);
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return value.toString();
}

} // namespace

CompanionSettingsSheetViewModel::CompanionSettingsSheetViewModel(QObject *parent)
    : CompanionSettingsSheetViewModel(RobotStore::shared(), parent) {}

CompanionSettingsSheetViewModel::CompanionSettingsSheetViewModel(RobotStore &store, QObject *parent)
    : ScreenViewModel(parent), m_store(store), m_personas(new ListModel<CompanionPersonaRow>(this)) {
    refreshPersonas();
    // `saveText` depends on `busy`, so every busy change also notifies it.
    connect(this, &ScreenViewModel::busyChanged, this, &CompanionSettingsSheetViewModel::saveTextChanged);
    // A language change relabels the persona rows and notifies every text property.
    connect(&m_store, &RobotStore::languageInEffectChanged, this, [this] {
        refreshPersonas();
        Q_EMIT stringsChanged();
        Q_EMIT saveTextChanged();
    });
}

CompanionSettingsSheetViewModel::~CompanionSettingsSheetViewModel() = default;

// Absent fields are left out of the map, not stored as empty text.
QVariantMap CompanionSettingsSheetViewModel::settingsToMap(const CompanionSettings &settings) {
    QVariantMap map;
    if (settings.persona)
        map.insert(personaKey, *settings.persona);
    if (settings.name)
        map.insert(nameKey, *settings.name);
    if (settings.reminder)
        map.insert(reminderKey, *settings.reminder);
    return map;
}

CompanionSettings CompanionSettingsSheetViewModel::settingsFromMap(const QVariantMap &map) {
    return {textOf(map, personaKey), textOf(map, nameKey), textOf(map, reminderKey)};
}

void CompanionSettingsSheetViewModel::setCurrent(const CompanionSettings &settings) {
    if (settings == m_current)
        return;
    m_current = settings;
    Q_EMIT currentChanged();
}

const ChatStrings &CompanionSettingsSheetViewModel::strings() const {
    return ChatStrings::forLanguage(m_store.languageInEffect());
}

void CompanionSettingsSheetViewModel::refreshPersonas() {
    const ChatStrings &texts = strings();
    QList<CompanionPersonaRow> rows;
    for (const CompanionPersona persona : CompanionPersona::all())
        rows << CompanionPersonaRow{persona.rawValue(), persona.label(texts), persona.detail(texts)};
    m_personas->replaceAll(std::move(rows));
}

int CompanionSettingsSheetViewModel::personaIndex() const {
    // Gives -1 if `m_persona` is not in the list.
    return int(CompanionPersona::all().indexOf(m_persona));
}

void CompanionSettingsSheetViewModel::choosePersona(int index) {
    const QList<CompanionPersona> all = CompanionPersona::all();
    if (index < 0 || index >= all.size() || all[index] == m_persona)
        return;
    m_persona = all[index];
    Q_EMIT personaChanged();
}

void CompanionSettingsSheetViewModel::setName(const QString &name) {
    const QString kept = Graphemes::leading(name, kNameLimit);
    // Example: with "abcdefgh" held, typing "i" gives "abcdefghi", which is kept as "abcdefgh",
    // equal to `m_name`, so the else branch notifies and the field drops the extra character.
    if (kept != m_name) {
        m_name = kept;
        Q_EMIT nameChanged();
    } else if (kept != name) {
        // The field shows what was typed; it must fall back to the kept text even though the name itself
        // did not change.
        Q_EMIT nameChanged();
    }
    // Any edit, even one cut back to the same name, clears the error.
    setError(std::nullopt);
}

CompanionPersona CompanionSettingsSheetViewModel::initialPersona(const std::optional<QString> &stored) {
    if (stored) {
        if (const std::optional<CompanionPersona> persona = CompanionPersona::fromRaw(*stored))
            return *persona;
    }
    return CompanionPersona::calm;
}

std::optional<QString> CompanionSettingsSheetViewModel::nameToSend(const QString &field,
                                                                   const std::optional<QString> &stored) {
    const QString trimmed = field.trimmed();
    // Example: nothing stored and a field of spaces trims to "", which matches and sends nothing;
    // a stored "Bo" with an emptied field sends "".
    if (trimmed == stored.value_or(QString()))
        return std::nullopt;
    return trimmed;
}

void CompanionSettingsSheetViewModel::appear() {
    // Only values that differ emit, so reopening with unchanged settings leaves the bindings
    // quiet.
    const CompanionPersona persona = initialPersona(m_current.persona);
    if (!(persona == m_persona)) {
        m_persona = persona;
        Q_EMIT personaChanged();
    }
    // Not an edit: no cut is applied to what the server holds.
    const QString name = m_current.name.value_or(QString());
    if (name != m_name) {
        m_name = name;
        Q_EMIT nameChanged();
    }
    setError(std::nullopt);
}

void CompanionSettingsSheetViewModel::save() {
    // The task is not awaited; the save runs on by itself.
    saveAsync();
}

QCoro::Task<void> CompanionSettingsSheetViewModel::saveAsync() {
    if (busy())
        co_return;
    AppSession *session = this->session();
    if (!session) {
        // Nothing to send with: the learner sees the same text as for a request without an answer.
        setError(QStringLiteral("无响应"));
        co_return;
    }
    // The persona always goes out, the name only as `nameToSend` decides. On success `saved`
    // carries the server's settings as a map; a failure is logged under lcCompanion and shown in
    // place, leaving persona and name as edited.
    co_await awaitWrite(
        CompanionSettingsClient().save(m_persona.rawValue(), nameToSend(m_name, m_current.name), *session),
        [this](const CompanionSettings &stored) { Q_EMIT saved(settingsToMap(stored)); }, lcCompanion,
        "companion settings not saved:", FailurePlace::InPlace);
}
