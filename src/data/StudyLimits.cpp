/*
 * Decodes the study limits reply field by field, with each blocked period read as a start and end
 * text. Only Period can also be written back as JSON.
 */
#include "StudyLimits.h"

StudyLimits::Period StudyLimits::Period::fromJson(const JsonReader &json) {
    return {json.string(QStringLiteral("start")), json.string(QStringLiteral("end"))};
}

QJsonObject StudyLimits::Period::toJson() const {
    return {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

StudyLimits StudyLimits::fromJson(const JsonReader &json) {
    StudyLimits limits;
    limits.dailyMinutes = json.int64(QStringLiteral("dailyMinutes"));
    // A period lacking either text fails the whole list, and with it the reply.
    limits.blockedPeriods = json.list(QStringLiteral("blockedPeriods"), &Period::fromJson);
    limits.enforced = json.boolean(QStringLiteral("enforced"));
    limits.editable = json.boolean(QStringLiteral("editable"));
    limits.usedMinutes = json.int64(QStringLiteral("usedMinutes"));
    limits.remainingMinutes = json.int64(QStringLiteral("remainingMinutes"));
    // Only the two range bounds are optional; the other six keys are all read as required.
    limits.minDailyMinutes = json.optInt64(QStringLiteral("minDailyMinutes"));
    limits.maxDailyMinutes = json.optInt64(QStringLiteral("maxDailyMinutes"));
    return limits;
}
