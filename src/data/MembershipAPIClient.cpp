/*
 * Builds and sends the trade server's requests. Every public call passes a path, method and
 * optional body to the call, items or orderCall templates declared with the class. These build the
 * request through request(), and when no absolute URL results they refuse with MembershipURLError
 * before anything is sent. Order actions first pass the order number through orderPath, so only a
 * number that can stand as one escaped segment is sent.
 */
#include "MembershipAPIClient.h"

#include <QUrl>

namespace {

// Shared by pay and cancel, which post an object with no keys rather than no body at all.
const QJsonObject emptyBody;

} // namespace

std::optional<QString> MembershipAPIClient::orderPath(const QString &orderNo, const QString &action) {
    // A URL reads "." and ".." as moves in the path, never as names, however they are escaped; an empty
    // number would post to the collection itself.
    if (orderNo.isEmpty() || orderNo == QLatin1String(".") || orderNo == QLatin1String(".."))
        return std::nullopt;
    // toPercentEncoding leaves only unreserved characters as they are, so "A/1?x" becomes
    // "A%2F1%3Fx", giving ".../orders/A%2F1%3Fx/pay". Its output is ASCII, which fromLatin1 reads
    // unchanged.
    return ordersPath + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(orderNo)) + u'/' + action;
}

std::optional<HttpRequest> MembershipAPIClient::request(const QString &path, const QByteArray &method,
                                                        const std::optional<QJsonObject> &body,
                                                        AppSession &session) {
    HttpRequest request = ApiClient(session, rules()).request(method, path, body);
    // A URL that is invalid, or still relative once the base is applied, is not sent; the callers
    // turn this nothing into MembershipURLError.
    if (!request.url.isValid() || request.url.isRelative())
        return std::nullopt;
    return request;
}

QCoro::Task<EntitlementStatus> MembershipAPIClient::fetchEntitlements(AppSession &session) const {
    return call<EntitlementStatus>(entitlementsPath, "GET", std::nullopt, session);
}

QCoro::Task<QList<SkuItem>> MembershipAPIClient::fetchSkus(AppSession &session) const {
    // skusPath carries its own query, "?platform=ios", which goes into the request with the path.
    return items<SkuItem>(skusPath, session);
}

QCoro::Task<QList<OrderItem>> MembershipAPIClient::fetchOrders(AppSession &session) const {
    return items<OrderItem>(ordersPath, session);
}

QCoro::Task<OrderItem> MembershipAPIClient::createOrder(QString skuId, QString idempotencyKey,
                                                        AppSession &session) const {
    const QJsonObject body{{QStringLiteral("sku_id"), skuId},
                           {QStringLiteral("channel"), orderChannel},
                           {QStringLiteral("platform"), orderPlatform},
                           {QStringLiteral("idempotency_key"), idempotencyKey}};
    return call<OrderItem>(ordersPath, "POST", body, session);
}

QCoro::Task<PayStart> MembershipAPIClient::startPay(QString orderNo, AppSession &session) const {
    return orderCall<PayStart>(orderNo, QStringLiteral("pay"), emptyBody, session);
}

QCoro::Task<PayStart> MembershipAPIClient::postAppleTransaction(QString orderNo, qint64 transactionId,
                                                                AppSession &session) const {
    // QString::number writes the id in base ten: 2000000123456789 is sent as the text
    // "2000000123456789".
    const QJsonObject body{{QStringLiteral("transaction_id"), QString::number(transactionId)}};
    return orderCall<PayStart>(orderNo, QStringLiteral("apple-transactions"), body, session);
}

QCoro::Task<OrderItem> MembershipAPIClient::cancelOrder(QString orderNo, AppSession &session) const {
    // Cancellation posts to the order's "cancel" segment and decodes the answer as the updated
    // OrderItem.
    return orderCall<OrderItem>(orderNo, QStringLiteral("cancel"), emptyBody, session);
}
