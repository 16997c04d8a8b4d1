/*
 * Answers the store calls from a script held in public fields, and records each call. products and
 * purchase always wait at least one event-loop turn through the shared FakeWaits, and throw the
 * store-gone error when that wait is cancelled. A Success answer, or approve, adds an unfinished
 * transaction with the next id, and finish removes it again.
 */
#include "FakeAppStore.h"

#include <algorithm>

namespace {
AppStoreError storeGone() {
    return AppStoreError(QStringLiteral("购买未能完成，请稍后再试"));
}
} // namespace

StoreTransaction FakeAppStore::addTransaction(const QString &productId, const QUuid &token, bool verified) {
    // Ids count up from nextId, and each transaction carries the store's current `now`.
    const StoreTransaction transaction{nextId++, productId, token, now, verified};
    transactions.append(transaction);
    return transaction;
}

StoreTransaction FakeAppStore::approve() {
    Q_ASSERT(!pendingPurchases.isEmpty());
    // Takes the oldest pending purchase first; the assertion needs at least one to be pending.
    const Purchase purchase = pendingPurchases.takeFirst();
    const StoreTransaction transaction = addTransaction(purchase.productId, purchase.appAccountToken);
    Q_EMIT purchaseApproved(transaction);
    return transaction;
}

QCoro::Task<QList<StoreProduct>> FakeAppStore::products(QStringList ids) {
    productRequests.append(ids);
    // Read before the wait, so an error set after the call does not change this answer.
    const std::optional<QString> error = productsError;
    QList<StoreProduct> found;
    for (const QString &id : std::as_const(ids)) {
        for (const StoreProduct &product : std::as_const(catalogue)) {
            if (product.id == id)
                found.append(product);
        }
    }
    if (!co_await FakeWaits::delay(m_waits, 0))
        throw storeGone();
    if (error)
        throw AppStoreError(*error);
    co_return found;
}

QCoro::Task<PurchaseResult> FakeAppStore::purchase(QString productId, QUuid appAccountToken) {
    purchases.append({productId, appAccountToken});
    const Answer answer = nextAnswer();
    // Kept in a local so that the waits stay alive across both suspensions.
    const std::shared_ptr<FakeWaits> waits = m_waits;
    if (!co_await FakeWaits::delay(waits, 0))
        throw storeGone();
    if (answer.hold && !co_await FakeWaits::hold(waits, answer.hold))
        throw storeGone();
    if (answer.error)
        throw AppStoreError(*answer.error, answer.reason);
    switch (answer.kind) {
    case PurchaseResult::Kind::Success:
        co_return PurchaseResult::success(addTransaction(productId, appAccountToken, answer.verified));
    case PurchaseResult::Kind::Pending:
        pendingPurchases.append({productId, appAccountToken});
        co_return PurchaseResult::pending();
    case PurchaseResult::Kind::UserCancelled:
        break;
    }
    co_return PurchaseResult::userCancelled();
}

bool FakeAppStore::finish(qint64 transactionId) {
    // Recorded even when the finish fails.
    finished.append(transactionId);
    const auto found = std::find_if(transactions.begin(), transactions.end(),
                                    [&](const StoreTransaction &t) { return t.id == transactionId; });
    if (found == transactions.end() || failFinish)
        return false;
    transactions.erase(found);
    return true;
}

FakeAppStore::Answer FakeAppStore::nextAnswer() {
    if (answers.isEmpty())
        return Answer::success();
    // With answers [pending, cancelled], the first purchase is pending and every later one is
    // cancelled.
    return answers.size() > 1 ? answers.takeFirst() : answers.first();
}
