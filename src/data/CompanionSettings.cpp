/*
 * Decodes and encodes the companion settings object, maps the three personas to their raw values
 * and display texts, and sends the settings load and save requests. Both requests are built by
 * settingsRequest with the client's rules and sent through send, so they share one answer check
 * and one failure text. save fills its body only with the arguments given.
 */
#include "CompanionSettings.h"

#include "ApiClient.h"
#include "ApiError.h"
#include "AppSession.h"
#include "ChatStrings.h"
#include "JsonReader.h"

#include <QHashFunctions>

namespace {

// One spelling of each key serves decoding, encoding and the save body, so these cannot drift
// apart.
const QString personaKey = QStringLiteral("persona");
const QString nameKey = QStringLiteral("name");
const QString reminderKey = QStringLiteral("reminder");

HttpRequest settingsRequest(AppSession &session, const QByteArray &method,
                            const std::optional<QJsonObject> &body = std::nullopt) {
    // This temporary ApiClient only builds the request; send makes its own client with the same
    // rules to send it.
    return ApiClient(session, CompanionSettingsClient::rules())
        .request(method, CompanionSettingsClient::settingsPath, body);
}

} // namespace

CompanionSettings CompanionSettings::fromJson(const JsonReader &json) {
    return {json.optString(personaKey), json.optString(nameKey), json.optString(reminderKey)};
}

QJsonObject CompanionSettings::toJson() const {
    QJsonObject object;
    if (persona)
        object.insert(personaKey, *persona);
    if (name)
        object.insert(nameKey, *name);
    if (reminder)
        object.insert(reminderKey, *reminder);
    return object;
}

// A linear scan over all(), so fromRaw(p.rawValue()) gives p back for each of the three personas.
std::optional<CompanionPersona> CompanionPersona::fromRaw(const QString &raw) {
    for (const CompanionPersona persona : all())
        if (persona.rawValue() == raw)
            return persona;
    return std::nullopt;
}

QList<CompanionPersona> CompanionPersona::all() {
    return {cheerful, calm, strict};
}

QString CompanionPersona::rawValue() const {
    switch (m_value) {
    case Value::Cheerful:
        return QStringLiteral("cheerful");
    case Value::Calm:
        return QStringLiteral("calm");
    case Value::Strict:
        return QStringLiteral("strict");
    }
    // Only reached for a Value outside the three cases, which then has the empty raw value.
    return {};
}

QString CompanionPersona::label(const QString &raw, const ChatStrings &strings) {
    return strings.personaNames.value(raw, raw);
}

QString CompanionPersona::detail(const QString &raw, const ChatStrings &strings) {
    return strings.personaDetails.value(raw);
}

size_t qHash(CompanionPersona persona, size_t seed) {
    // Hashes the raw value, so two personas equal under operator== always hash alike.
    return qHash(persona.rawValue(), seed);
}

QCoro::Task<CompanionSettings> CompanionSettingsClient::load(AppSession &session) const {
    return send(settingsRequest(session, "GET"), session);
}

QCoro::Task<CompanionSettings> CompanionSettingsClient::save(std::optional<QString> persona,
                                                             std::optional<QString> name,
                                                             AppSession &session) const {
    // Built here rather than with CompanionSettings::toJson, so only persona and name can ever be
    // sent.
    QJsonObject body;
    if (persona)
        body.insert(personaKey, *persona);
    if (name)
        body.insert(nameKey, *name);
    return send(settingsRequest(session, "PUT", body), session);
}

QCoro::Task<CompanionSettings> CompanionSettingsClient::send(HttpRequest request, AppSession &session) {
    const ApiClient client(session, rules());
    // The same text for the load and the save: the learner meets it under the name field.
    return client.send<CompanionSettings>(std::move(request),
                                          {.text = QStringLiteral("保存失败（%1）"),
                                           .raise = ApiClient::Check::raiseAs<CompanionSettingsError>});
}
