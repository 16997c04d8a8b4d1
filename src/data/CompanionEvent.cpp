/*
 * Decodes one data line of the companion event stream into a CompanionEvent by reading the parsed
 * object twice. eventOf builds the event leniently, giving defaults for missing or mistyped
 * fields; fieldsFit then checks the same object strictly and sets wellFormed. The bytes must first
 * pass JsonValidator and parse to a JSON object. Unknown names, and a citation event with no
 * usable item, yield nothing. The small readers (wholeNumber, stringOr, objectsOf) are shared by
 * both passes, so lenient and strict reading agree on what counts as a whole number or an array of
 * objects.
 */
#include "CompanionEvent.h"

#include "JsonValidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

using namespace CompanionEvents;

// A whole number that fits a signed 64-bit integer; booleans and fractions are not.
std::optional<qint64> wholeNumber(const QJsonValue &value) {
    // Qt stores every JSON number as a double; booleans are not Double and fail here.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // -2^63 fits exactly in a qint64 but 2^63 does not, hence the asymmetric bounds. So 3.0 gives
    // 3, while 3.5 and 1e19 give nothing.
    if (std::trunc(number) != number || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

QString stringOr(const QJsonObject &object, const QString &key, const QString &fallback = {}) {
    const QJsonValue value = object.value(key);
    // A present value of another type, null included, takes the fallback exactly as a missing key
    // does.
    return value.isString() ? value.toString() : fallback;
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // Keeps absent apart from empty: "" yields "", not nothing.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

qint64 integerOr(const QJsonObject &object, const QString &key, qint64 fallback) {
    // The fallback covers a missing key, a non-number, a fraction and a value out of range.
    return wholeNumber(object.value(key)).value_or(fallback);
}

// The objects of an array, or nothing when the value is not an array or holds anything but objects.
QList<QJsonObject> objectsOf(const QJsonValue &value) {
    QList<QJsonObject> objects;
    if (!value.isArray())
        return objects;
    const QJsonArray array = value.toArray();
    objects.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One bad element empties the whole list, so [{}, 1] gives no objects: hotlines are all or
        // nothing.
        if (!element.isObject())
            return {};
        objects.append(element.toObject());
    }
    return objects;
}

Confirm confirmOf(const QJsonObject &object) {
    // A missing skill reads as "" and a missing or mistyped title as the generic confirm title.
    Confirm confirm{stringOr(object, QStringLiteral("skill")),
                    stringOr(object, QStringLiteral("title"), QStringLiteral("确认操作")),
                    {}};
    // An args value that is not an object reads as an empty object, so the confirm has no
    // arguments.
    const QJsonObject args = object.value(QStringLiteral("args")).toObject();
    for (auto it = args.begin(); it != args.end(); ++it)
        confirm.args.insert(it.key(), CompanionEvent::argumentText(it.value()));
    return confirm;
}

Crisis crisisOf(const QJsonObject &object) {
    Crisis crisis{stringOr(object, QStringLiteral("text")), {}};
    for (const QJsonObject &hotline : objectsOf(object.value(QStringLiteral("hotlines"))))
        crisis.hotlines.append(
            {stringOr(hotline, QStringLiteral("name")), stringOr(hotline, QStringLiteral("number"))});
    return crisis;
}

std::optional<Citations> citationsOf(const QJsonObject &object) {
    Citations citations;
    for (const QJsonObject &item : objectsOf(object.value(QStringLiteral("items")))) {
        // Unlike the list itself, items are filtered one by one: an item without a whole index is
        // skipped and the rest are kept.
        if (const std::optional<Citation> citation = Citation::fromJSON(item))
            citations.items.append(*citation);
    }
    // This keeps Citations from ever being empty; a citation event with no usable item decodes to
    // nothing.
    if (citations.items.isEmpty())
        return std::nullopt;
    return citations;
}

enum class Shape { String, Whole, Bool, Object, Objects };

bool fits(const QJsonValue &value, Shape shape) {
    switch (shape) {
    case Shape::String:
        return value.isString();
    case Shape::Whole:
        return wholeNumber(value).has_value();
    case Shape::Bool:
        return value.isBool();
    case Shape::Object:
        return value.isObject();
    case Shape::Objects:
        // An empty array fits. An array with any non-object element does not, because objectsOf
        // then returns fewer elements than the array holds.
        return value.isArray() && objectsOf(value).size() == value.toArray().size();
    }
    return false;
}

using Fields = std::initializer_list<std::pair<const char16_t *, Shape>>;

bool allFit(const QJsonObject &object, Fields fields) {
    for (const auto &[key, shape] : fields) {
        const QJsonValue value = object.value(QStringView(key));
        // Null and absent both pass; only a present value of the wrong type fails.
        if (!value.isUndefined() && !value.isNull() && !fits(value, shape))
            return false;
    }
    return true;
}

// Whether every field of the event that is there (null counts as absent) has its type, and a delta has its
// text. A lenient decode hides what a server of another protocol sends: a reply of such events would
// otherwise end as an empty bubble that is dropped without a word.
bool fieldsFit(const QString &name, const QJsonObject &object) {
    // A delta is the one event with a required field; for all others a field is checked only when
    // present.
    if (name == u"delta")
        return object.value(QStringLiteral("text")).isString();
    if (name == u"tool_call")
        return allFit(object, {{u"skill", Shape::String}});
    if (name == u"confirm")
        return allFit(object,
                      {{u"skill", Shape::String}, {u"title", Shape::String}, {u"args", Shape::Object}});
    if (name == u"crisis") {
        if (!allFit(object, {{u"text", Shape::String}, {u"hotlines", Shape::Objects}}))
            return false;
        for (const QJsonObject &hotline : objectsOf(object.value(QStringLiteral("hotlines")))) {
            if (!allFit(hotline, {{u"name", Shape::String}, {u"number", Shape::String}}))
                return false;
        }
        return true;
    }
    if (name == u"error")
        return allFit(object, {{u"code", Shape::String}, {u"message", Shape::String}});
    if (name == u"hint")
        return allFit(object,
                      {{u"level", Shape::Whole}, {u"max_level", Shape::Whole}, {u"label", Shape::String}});
    // A citation with a non-array items value or a non-object element passes here trivially, but
    // eventOf has already returned nothing for it, so the result is never used.
    if (name == u"citation") {
        const QList<QJsonObject> items = objectsOf(object.value(QStringLiteral("items")));
        return std::all_of(items.begin(), items.end(),
                           [](const QJsonObject &item) { return Citation::fromJSON(item).has_value(); });
    }
    // Only "done" reaches this line with an event, since eventOf returns nothing for every name
    // not handled above.
    return allFit(object, {{u"model", Shape::String},
                           {u"degraded", Shape::Bool},
                           {u"location", Shape::String},
                           {u"language", Shape::String}});
}

std::optional<CompanionEvent> eventOf(const QString &name, const QJsonObject &object) {
    if (name == u"delta")
        return CompanionEvent{Delta{stringOr(object, QStringLiteral("text"))}};
    if (name == u"tool_call")
        return CompanionEvent{ToolCall{stringOr(object, QStringLiteral("skill"))}};
    if (name == u"confirm")
        return CompanionEvent{confirmOf(object)};
    if (name == u"crisis")
        return CompanionEvent{crisisOf(object)};
    if (name == u"error")
        return CompanionEvent{Error{stringOr(object, QStringLiteral("code")),
                                    stringOr(object, QStringLiteral("message"), QStringLiteral("出错了"))}};
    if (name == u"hint")
        return CompanionEvent{Hint{integerOr(object, QStringLiteral("level"), 1),
                                   integerOr(object, QStringLiteral("max_level"), 3),
                                   stringOr(object, QStringLiteral("label"))}};
    if (name == u"citation") {
        if (std::optional<Citations> citations = citationsOf(object))
            return CompanionEvent{std::move(*citations)};
        return std::nullopt;
    }
    if (name == u"done") {
        // degraded is true only for a JSON true; "true" or 1 read as false.
        const QJsonValue degraded = object.value(QStringLiteral("degraded"));
        return CompanionEvent{Done{optionalString(object, QStringLiteral("model")),
                                   degraded.isBool() && degraded.toBool(),
                                   optionalString(object, QStringLiteral("location")),
                                   optionalString(object, QStringLiteral("language"))}};
    }
    // Names are compared exactly, so "Delta" yields nothing.
    return std::nullopt;
}

} // namespace

std::optional<Citation> Citation::fromJSON(const QJsonObject &object) {
    // 2.0 is accepted as index 2; "2" or 2.5 drops the item.
    const std::optional<qint64> index = wholeNumber(object.value(QStringLiteral("index")));
    if (!index)
        return std::nullopt;
    return Citation{*index, stringOr(object, QStringLiteral("source")),
                    stringOr(object, QStringLiteral("title")), stringOr(object, QStringLiteral("snippet"))};
}

QString CompanionEvent::argumentText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // 3.0 reads as "3", and 2.5 as "2.5" in its shortest form.
        if (const std::optional<qint64> whole = wholeNumber(value))
            return QString::number(*whole);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
        // Arrays and objects become compact JSON, for example [1, 2] becomes "[1,2]".
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined fall through to an empty string.
    return {};
}

std::optional<CompanionEvent> CompanionEvent::decode(const QString &name, const QByteArray &data) {
    // Malformed data is dropped like any data that is not an object, before Qt's lenient reader sees it.
    if (!JsonValidator::isValid(data))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON that is not an object, such as an array or a bare number, is dropped.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    std::optional<CompanionEvent> event = eventOf(name, object);
    // wellFormed is computed only for events that were built, and it never prevents the event from
    // being returned.
    if (event)
        event->wellFormed = fieldsFit(name, object);
    return event;
}
