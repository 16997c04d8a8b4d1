/*
 * Decodes the trade server's membership answers into plain structs, one fromJson per model, each
 * reading its fields from the given JsonReader. The entitlement decoder is the only one that
 * builds readers itself. It walks the quotas object by hand and gives each bucket a child reader
 * that keeps the parent's key handling and a dotted path, so a decode error names the exact entry.
 * SkuItem and OrderItem serve as the element decoders that MembershipItems passes to the reader's
 * list call.
 */
#include "MembershipModels.h"

#include <QJsonObject>

QuotaUsage QuotaUsage::fromJson(const JsonReader &json) {
    // Aggregate initialisation follows the member order bucket, limit, used, remaining, so
    // reordering the struct's fields would silently swap these values.
    return {json.string(QStringLiteral("bucket")), json.int64(QStringLiteral("limit")),
            json.int64(QStringLiteral("used")), json.int64(QStringLiteral("remaining"))};
}

EntitlementStatus EntitlementStatus::fromJson(const JsonReader &json) {
    EntitlementStatus status;
    status.tier = json.string(QStringLiteral("tier"));
    status.effectiveTier = json.string(QStringLiteral("effectiveTier"));
    status.expiresAt = json.optString(QStringLiteral("expiresAt"));
    // Checked as a required object first; its member names are then read raw, since key conversion would
    // turn the bucket "companion_primary" into "companionPrimary".
    const QString field = QStringLiteral("quotas");
    // The returned value is dropped. The call stands only for the check the comment above
    // describes, and the raw value is fetched again on the next line.
    json.object(field);
    const QJsonObject quotas = json.value(field).toObject();
    // At the top level the path is just "quotas". Under a parent path "data" it becomes
    // "data.quotas", and a bucket "photo" then reports as "data.quotas.photo".
    const QString path = json.path().isEmpty() ? field : json.path() + u'.' + field;
    for (auto it = quotas.begin(); it != quotas.end(); ++it) {
        const QString entryPath = path + u'.' + it.key();
        // A non-object bucket throws with its own path. The status built so far is never returned,
        // so buckets already inserted are lost with it.
        if (!it.value().isObject())
            throw JsonDecodeError(entryPath, QStringLiteral("is not an object"));
        // QJsonObject member names are unique, so each bucket lands in the map once and no insert
        // replaces another.
        status.quotas.insert(it.key(),
                             QuotaUsage::fromJson(JsonReader(it.value().toObject(), json.keys(), entryPath)));
    }
    return status;
}

SkuItem SkuItem::fromJson(const JsonReader &json) {
    SkuItem sku;
    sku.skuId = json.string(QStringLiteral("skuId"));
    sku.tier = json.string(QStringLiteral("tier"));
    sku.name = json.string(QStringLiteral("name"));
    sku.price = json.string(QStringLiteral("price"));
    // These two stay empty optionals when the server leaves them out, unlike the four required
    // strings above.
    sku.periodDays = json.optInt64(QStringLiteral("periodDays"));
    sku.perUserLimit = json.optInt64(QStringLiteral("perUserLimit"));
    sku.appleProductId = json.optString(QStringLiteral("appleProductId"));
    return sku;
}

OrderItem OrderItem::fromJson(const JsonReader &json) {
    OrderItem order;
    order.orderNo = json.string(QStringLiteral("orderNo"));
    order.skuId = json.string(QStringLiteral("skuId"));
    order.skuName = json.string(QStringLiteral("skuName"));
    order.amount = json.string(QStringLiteral("amount"));
    order.channel = json.string(QStringLiteral("channel"));
    order.platform = json.string(QStringLiteral("platform"));
    order.state = json.string(QStringLiteral("state"));
    order.closeReason = json.optString(QStringLiteral("closeReason"));
    order.expiresAt = json.optString(QStringLiteral("expiresAt"));
    order.paidAt = json.optString(QStringLiteral("paidAt"));
    order.createdAt = json.optString(QStringLiteral("createdAt"));
    return order;
}

PayStart PayStart::fromJson(const JsonReader &json) {
    PayStart pay;
    pay.orderNo = json.string(QStringLiteral("orderNo"));
    pay.state = json.string(QStringLiteral("state"));
    pay.channel = json.string(QStringLiteral("channel"));
    pay.appAccountToken = json.optString(QStringLiteral("appAccountToken"));
    pay.appleProductId = json.optString(QStringLiteral("appleProductId"));
    return pay;
}
