#include "FuzzTarget.h"

#include "ApiClient.h"
#include "ApiError.h"
#include "FlexibleValue.h"
#include "HomeLayoutAPIClient.h"
#include "HomeLayoutModels.h"
#include "SettingsAPIClient.h"
#include "SettingsDocument.h"

#include <QJsonDocument>

// The documents whose values are read leniently: the home layout (card props as flexible values) and the
// settings page. The first byte picks the document; the rest is an answer body with status 200, decoded the
// way the clients decode it, then shown the way the screens show it (titles, texts of every flexible value)
// and written back where the model can be written.
namespace {

void showProps(const std::optional<FlexibleProps> &props) {
    if (!props)
        return;
    for (const FlexibleValue &value : *props) {
        (void)value.displayText();
        (void)FlexibleValue::fromJson(value.toJson());
    }
}

// A 200's body as the client's `send` reads it: with its key rule and its check's choice of errors.
template <typename Client, typename Model>
Model decoded(const QByteArray &body) {
    return ApiClient::decode<Model>(body, Client::rules().keys, Client::check().decoderErrors);
}

void homeLayout(const QByteArray &body) {
    const auto answer = decoded<HomeLayoutAPIClient, HomeLayoutResponse>(body);
    if (answer.layout.layoutSlots.companion)
        showProps(answer.layout.layoutSlots.companion->props);
    for (const HomeGridCard &card : answer.layout.layoutSlots.grid) {
        (void)card.title();
        showProps(card.props);
        (void)card.toJson();
    }
}

void settingsPage(const QByteArray &body) {
    const auto answer = decoded<SettingsAPIClient, SettingsPageResponse>(body);
    // The page is kept as written JSON; it must read back.
    (void)ApiClient::decode<SettingsPageResponse>(QJsonDocument(answer.toJson()).toJson(), JsonKeys::AsIs);
    for (const SettingsSection &section : answer.page.sections)
        for (const SettingsItem &item : section.items)
            (void)answer.page.findItem(item.id);
}

void bareValues(const QByteArray &body) {
    // Any JSON value at all, as a flexible value and back.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]");
    for (const QJsonValue value : document.array()) {
        const FlexibleValue flexible = FlexibleValue::fromJson(value);
        (void)flexible.displayText();
        (void)(flexible == FlexibleValue::fromJson(flexible.toJson()));
    }
}

} // namespace

int qvlFuzz(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    try {
        switch (data[0] % 3) {
        case 0:
            homeLayout(body);
            break;
        case 1:
            settingsPage(body);
            break;
        default:
            bareValues(body);
            break;
        }
    } catch (const JsonDecodeError &) {
    } catch (const UserFacingError &) {
    }
    return 0;
}
