/*
 * Decodes the home layout answer from the top down. The response reads the required layout
 * document and an optional user_overrides; the document reads its slots; the slots read an
 * optional companion and the card grid, capped at maxCards. Card and companion props are kept as
 * loose FlexibleValues. Cards can be written back to JSON, and fallbackHomeLayout builds a fixed
 * document for when none can be fetched.
 */
#include "HomeLayoutModels.h"

#include <QJsonArray>

FlexibleProps flexiblePropsFromJson(const QJsonObject &object) {
    FlexibleProps props;
    for (auto it = object.begin(); it != object.end(); ++it)
        props.insert(it.key(), FlexibleValue::fromJson(it.value()));
    return props;
}

namespace {

// A missing props key gives no props at all, unlike an empty object, which gives an empty map.
std::optional<FlexibleProps> optProps(const JsonReader &json) {
    // optObject checks the type (a props that is not an object fails the document); the values are read raw.
    if (!json.optObject(QStringLiteral("props")))
        return std::nullopt;
    return flexiblePropsFromJson(json.value(QStringLiteral("props")).toObject());
}

} // namespace

UserOverrides UserOverrides::fromJson(const JsonReader &json) {
    UserOverrides overrides;
    // A key that is present is read as a required string list.
    if (json.has(QStringLiteral("order")))
        overrides.order = json.stringList(QStringLiteral("order"));
    if (json.has(QStringLiteral("hidden")))
        overrides.hidden = json.stringList(QStringLiteral("hidden"));
    if (json.optObject(QStringLiteral("sizes"))) {
        const QJsonObject sizes = json.value(QStringLiteral("sizes")).toObject();
        QMap<QString, QString> map;
        // Each size must be a string; the error path names its key, e.g. the reader's path
        // followed by ".sizes.c_today".
        for (auto it = sizes.begin(); it != sizes.end(); ++it)
            map.insert(it.key(),
                       JsonReader::toString(it.value(), json.path() + QStringLiteral(".sizes.") + it.key()));
        overrides.sizes = map;
    }
    return overrides;
}

QString HomeGridCard::title() const {
    if (!props)
        return type;
    const auto found = props->constFind(QStringLiteral("title"));
    if (found == props->constEnd())
        return type;
    return found->displayText().value_or(type);
}

HomeGridCard HomeGridCard::fromJson(const JsonReader &json) {
    return {json.string(QStringLiteral("id")), json.string(QStringLiteral("type")),
            json.string(QStringLiteral("size")), json.optString(QStringLiteral("minClient")), optProps(json)};
}

QJsonObject HomeGridCard::toJson() const {
    QJsonObject json{
        {QStringLiteral("id"), id}, {QStringLiteral("type"), type}, {QStringLiteral("size"), size}};
    // Absent optionals are left out rather than written as null.
    if (minClient)
        json.insert(QStringLiteral("minClient"), *minClient);
    if (props) {
        QJsonObject object;
        for (auto it = props->begin(); it != props->end(); ++it)
            object.insert(it.key(), it->toJson());
        json.insert(QStringLiteral("props"), object);
    }
    return json;
}

HomeCompanionSlot HomeCompanionSlot::fromJson(const JsonReader &json) {
    return {json.string(QStringLiteral("type")), optProps(json)};
}

HomeLayoutSlots HomeLayoutSlots::fromJson(const JsonReader &json) {
    HomeLayoutSlots content;
    // The companion slot is optional, while the grid is read through json.list with the card cap.
    if (const auto companion = json.optObject(QStringLiteral("companion")))
        content.companion = HomeCompanionSlot::fromJson(*companion);
    content.grid = json.list(QStringLiteral("grid"), &HomeGridCard::fromJson, maxCards);
    return content;
}

HomeLayoutDocument HomeLayoutDocument::fromJson(const JsonReader &json) {
    // Required here: schemaVersion, layoutId, revision as a 64-bit integer, and the slots object.
    // themePack and source may be absent.
    return {json.string(QStringLiteral("schemaVersion")),
            json.string(QStringLiteral("layoutId")),
            json.int64(QStringLiteral("revision")),
            json.optString(QStringLiteral("themePack")),
            json.optString(QStringLiteral("source")),
            HomeLayoutSlots::fromJson(json.object(QStringLiteral("slots")))};
}

HomeLayoutResponse HomeLayoutResponse::fromJson(const JsonReader &json) {
    // userOverrides starts empty and is set only when the answer carries a user_overrides object.
    HomeLayoutResponse response{HomeLayoutDocument::fromJson(json.object(QStringLiteral("layout"))), {}};
    if (const auto overrides = json.optObject(QStringLiteral("user_overrides")))
        response.userOverrides = UserOverrides::fromJson(*overrides);
    return response;
}

HomeLayoutDocument fallbackHomeLayout() {
    // Each fallback card is large, has no minClient, and holds only a title prop.
    const auto titled = [](const char *id, const char *type, const QString &title) {
        return HomeGridCard{QString::fromLatin1(id), QString::fromLatin1(type), QStringLiteral("L"),
                            std::nullopt,
                            FlexibleProps{{QStringLiteral("title"), FlexibleValue::string(title)}}};
    };
    // Follows HomeLayoutDocument's field order: schema version, layout id, revision, theme pack
    // and source, then the slots with the companion and a grid of inbox then today's learning.
    return {QStringLiteral("1.1"),
            QStringLiteral("home"),
            0,
            QStringLiteral("junior_default"),
            QStringLiteral("fallback"),
            {HomeCompanionSlot{
                 QStringLiteral("CompanionHeader"),
                 FlexibleProps{{QStringLiteral("greeting"), FlexibleValue::string(QStringLiteral("你好"))}}},
             {titled("c_inbox", "Inbox", QStringLiteral("学习通知")),
              titled("c_today", "TodayTasks", QStringLiteral("今日学习"))}}};
}
