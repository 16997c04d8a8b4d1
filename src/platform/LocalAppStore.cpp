#include "LocalAppStore.h"

#include "AtomicFile.h"
#include "Clock.h"
#include "JsonFile.h"
#include "Platform.h"
#include "PlatformLogging.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

const QString kUnknownProduct = QStringLiteral("找不到该商品");
const QString kNoConfirmation = QStringLiteral("暂时无法打开购买确认");
const QString kBusy = QStringLiteral("另一笔购买正在进行");
const QString kNotCompleted = QStringLiteral("购买未能完成，请稍后再试");
const QString kNotRecorded = QStringLiteral("本机无法保存购买记录，未购买");

std::optional<LocalAppStore::Outcome> outcomeNamed(const QString &name) {
    if (name == u"success")
        return LocalAppStore::Outcome::Success;
    if (name == u"pending")
        return LocalAppStore::Outcome::Pending;
    if (name == u"unverified")
        return LocalAppStore::Outcome::Unverified;
    return std::nullopt;
}

QString textOf(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// Ids are written as decimal text: the file stays exact whatever reads it, also beyond 2^53.
QString idText(qint64 id) {
    return QString::number(id);
}

// The number such a text holds, or nothing. The last id taken is 0 before the first purchase.
std::optional<qint64> numberFrom(const QJsonValue &value) {
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok && number >= 0 ? std::optional(number) : std::nullopt;
}

// An id, or 0 where there is none: ids start above it.
qint64 idFrom(const QJsonValue &value) {
    return numberFrom(value).value_or(0);
}

QString dateText(const QDateTime &date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime dateFrom(const QJsonValue &value) {
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QJsonObject transactionJson(const StoreTransaction &transaction) {
    return {{QStringLiteral("id"), idText(transaction.id)},
            {QStringLiteral("product_id"), transaction.productId},
            {QStringLiteral("app_account_token"), transaction.appAccountToken.toString(QUuid::WithoutBraces)},
            {QStringLiteral("purchase_date"), dateText(transaction.purchaseDate)},
            {QStringLiteral("verified"), transaction.verified}};
}

std::optional<StoreTransaction> transactionFrom(const QJsonObject &object) {
    StoreTransaction transaction;
    transaction.id = idFrom(object.value(QStringLiteral("id")));
    transaction.productId = textOf(object, QStringLiteral("product_id"));
    transaction.appAccountToken =
        QUuid::fromString(object.value(QStringLiteral("app_account_token")).toString());
    transaction.purchaseDate = dateFrom(object.value(QStringLiteral("purchase_date")));
    const QJsonValue verified = object.value(QStringLiteral("verified"));
    if (transaction.id == 0 || transaction.productId.isEmpty() || !transaction.purchaseDate.isValid() ||
        !verified.isBool())
        return std::nullopt;
    transaction.verified = verified.toBool();
    return transaction;
}

QJsonObject pendingJson(const LocalAppStore::PendingPurchase &purchase) {
    QJsonObject object{
        {QStringLiteral("id"), idText(purchase.id)},
        {QStringLiteral("product_id"), purchase.productId},
        {QStringLiteral("app_account_token"), purchase.appAccountToken.toString(QUuid::WithoutBraces)},
        {QStringLiteral("requested_at"), dateText(purchase.requestedAt)}};
    if (purchase.approveAt)
        object.insert(QStringLiteral("approve_at"), dateText(*purchase.approveAt));
    return object;
}

std::optional<LocalAppStore::PendingPurchase> pendingFrom(const QJsonObject &object) {
    LocalAppStore::PendingPurchase purchase;
    purchase.id = idFrom(object.value(QStringLiteral("id")));
    purchase.productId = textOf(object, QStringLiteral("product_id"));
    purchase.appAccountToken =
        QUuid::fromString(object.value(QStringLiteral("app_account_token")).toString());
    purchase.requestedAt = dateFrom(object.value(QStringLiteral("requested_at")));
    if (object.contains(QStringLiteral("approve_at"))) {
        const QDateTime approveAt = dateFrom(object.value(QStringLiteral("approve_at")));
        if (!approveAt.isValid())
            return std::nullopt;
        purchase.approveAt = approveAt;
    }
    if (purchase.id == 0 || purchase.productId.isEmpty() || !purchase.requestedAt.isValid())
        return std::nullopt;
    return purchase;
}

// A copy of the transactions file beside it, made before anything of it is dropped: "<file>.corrupt", or
// the first free "<file>.corrupt.N" when an earlier copy holds something else (that one is kept too). A copy
// with the same bytes already is the copy. Empty when none could be made.
QString keptCopy(const QString &path) {
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError)
        return {};
    for (int n = 1; n <= 20; ++n) {
        const QString copy =
            path + QStringLiteral(".corrupt") + (n > 1 ? u'.' + QString::number(n) : QString());
        QFile existing(copy);
        if (existing.exists()) {
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return copy;
            continue;
        }
        return AtomicFile::write(copy, {bytes}, lcPlatform()) ? copy : QString();
    }
    return {};
}

} // namespace

QList<LocalAppStore::CatalogueEntry> LocalAppStore::loadCatalogue() {
    QString reason;
    const QString compiledIn = QStringLiteral(":/config/StoreCatalogue.json");
    const auto builtIn = JsonFile::readObject(compiledIn, &reason);
    if (!builtIn)
        qCWarning(lcPlatform) << "LocalAppStore: the compiled-in catalogue" << compiledIn
                              << "is missing:" << reason;
    QList<CatalogueEntry> entries = parseCatalogue(builtIn.value_or(QJsonObject()), compiledIn);

    const QString overridePath = qEnvironmentVariable(catalogueVariable.toLatin1().constData());
    if (overridePath.isEmpty())
        return entries;
    const auto overrides = JsonFile::readObject(overridePath, &reason);
    if (!overrides) {
        qCWarning(lcPlatform) << "LocalAppStore: ignoring" << catalogueVariable << overridePath << "-"
                              << reason;
        return entries;
    }
    for (const CatalogueEntry &replacement : parseCatalogue(*overrides, overridePath)) {
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const CatalogueEntry &entry) {
            return entry.product.id == replacement.product.id;
        });
        if (same != entries.end())
            *same = replacement;
        else
            entries.append(replacement);
    }
    return entries;
}

QList<LocalAppStore::CatalogueEntry> LocalAppStore::parseCatalogue(const QJsonObject &catalogue,
                                                                   const QString &source) {
    const QJsonValue products = catalogue.value(QStringLiteral("products"));
    if (!products.isArray()) {
        qCWarning(lcPlatform) << "LocalAppStore:" << source << "has no \"products\" list";
        return {};
    }
    QList<CatalogueEntry> entries;
    int index = -1;
    for (const QJsonValue &value : products.toArray()) {
        ++index;
        const QJsonObject object = value.toObject();
        CatalogueEntry entry;
        entry.product = {textOf(object, QStringLiteral("id")), textOf(object, QStringLiteral("display_name")),
                         textOf(object, QStringLiteral("display_price"))};
        if (entry.product.id.isEmpty() || entry.product.displayName.isEmpty() ||
            entry.product.displayPrice.isEmpty()) {
            qCWarning(lcPlatform) << "LocalAppStore:" << source << "product" << index
                                  << "needs an id, a display_name and a display_price - left out";
            continue;
        }
        // A product whose outcome is misspelt is left out rather than sold as an ordinary one: whoever wrote
        // it meant to try another path.
        const QJsonValue outcome = object.value(QStringLiteral("outcome"));
        const auto named =
            outcome.isUndefined() ? std::optional(Outcome::Success) : outcomeNamed(outcome.toString());
        if (!named) {
            qCWarning(lcPlatform) << "LocalAppStore:" << source << entry.product.id
                                  << "has an unknown outcome" << outcome << "- left out";
            continue;
        }
        entry.outcome = *named;
        const QJsonValue delay = object.value(QStringLiteral("approve_after_seconds"));
        if (!delay.isUndefined()) {
            if (!delay.isDouble() || delay.toDouble() < 0 || entry.outcome != Outcome::Pending) {
                qCWarning(lcPlatform) << "LocalAppStore:" << source << entry.product.id
                                      << "has an approval delay that is not a number of seconds of a pending "
                                         "product - left out";
                continue;
            }
            entry.approveAfterSeconds = delay.toDouble();
        }
        entries.erase(
            std::remove_if(entries.begin(), entries.end(),
                           [&](const CatalogueEntry &e) { return e.product.id == entry.product.id; }),
            entries.end());
        entries.append(entry);
    }
    return entries;
}

QString LocalAppStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/store-transactions.json");
}

LocalAppStore::LocalAppStore(QList<CatalogueEntry> catalogue, QString path, Confirmer confirmer,
                             QObject *parent)
    : AppStore(parent), m_catalogue(std::move(catalogue)), m_path(std::move(path)),
      m_confirmer(std::move(confirmer)) {
    load();
    for (const PendingPurchase &purchase : std::as_const(m_pending))
        scheduleApproval(purchase);
}

LocalAppStore::~LocalAppStore() = default;

QCoro::Task<QList<StoreProduct>> LocalAppStore::products(QStringList ids) {
    QList<StoreProduct> found;
    for (const QString &id : ids) {
        if (const CatalogueEntry *known = entry(id))
            found.append(known->product);
    }
    co_return found;
}

QCoro::Task<PurchaseResult> LocalAppStore::purchase(QString productId, QUuid appAccountToken) {
    const CatalogueEntry *known = entry(productId);
    if (!known)
        throw AppStoreError(kUnknownProduct);
    if (!m_confirmer)
        throw AppStoreError(kNoConfirmation);
    // One purchase sheet at a time, as on a device.
    if (m_purchasing)
        throw AppStoreError(kBusy);
    // A purchase the store cannot write down would be lost on the next start, so it is not made. Whether the
    // file can be written at all is found out before the learner is asked, not after they agreed to pay.
    if (!save())
        throw AppStoreError(kNotRecorded, AppStoreError::Reason::NotRecorded);
    const CatalogueEntry chosen = *known;
    m_purchasing = true;
    const QPointer<LocalAppStore> self(this);
    // However the sheet ends, agreed to, declined or failed, the next purchase may open one.
    const auto sheetClosed = qScopeGuard([self] {
        if (self)
            self->m_purchasing = false;
    });
    const bool confirmed = co_await m_confirmer(chosen.product);
    // A store that went away while the sheet was open has bought nothing and can record nothing.
    if (!self)
        throw AppStoreError(kNotCompleted);
    if (!confirmed)
        co_return PurchaseResult::userCancelled();

    const QDateTime now = Platform::clock().now();
    if (chosen.outcome == Outcome::Pending) {
        PendingPurchase pending{takeId(), productId, appAccountToken, now, std::nullopt};
        if (chosen.approveAfterSeconds)
            pending.approveAt = now.addMSecs(qint64(*chosen.approveAfterSeconds * 1000));
        m_pending.append(pending);
        if (!save()) {
            m_pending.removeLast();
            throw AppStoreError(kNotRecorded, AppStoreError::Reason::NotRecorded);
        }
        scheduleApproval(pending);
        co_return PurchaseResult::pending();
    }
    const StoreTransaction transaction{takeId(), productId, appAccountToken, now,
                                       chosen.outcome != Outcome::Unverified};
    m_transactions.append(transaction);
    if (!save()) {
        m_transactions.removeLast();
        throw AppStoreError(kNotRecorded, AppStoreError::Reason::NotRecorded);
    }
    co_return PurchaseResult::success(transaction);
}

bool LocalAppStore::finish(qint64 transactionId) {
    const auto found = std::find_if(m_transactions.begin(), m_transactions.end(),
                                    [&](const StoreTransaction &t) { return t.id == transactionId; });
    if (found == m_transactions.end())
        return false;
    const qsizetype index = found - m_transactions.begin();
    const StoreTransaction removed = m_transactions.takeAt(index);
    // Finished only once that is on disk: a transaction that came back unfinished after a restart would be
    // delivered twice at worst, one that vanished without being finished never.
    if (!save()) {
        m_transactions.insert(index, removed);
        return false;
    }
    return true;
}

int LocalAppStore::approvePending() {
    QList<qint64> ids;
    for (const PendingPurchase &purchase : std::as_const(m_pending))
        ids.append(purchase.id);
    approve(ids);
    return int(ids.size());
}

const LocalAppStore::CatalogueEntry *LocalAppStore::entry(const QString &productId) const {
    for (const CatalogueEntry &known : m_catalogue) {
        if (known.product.id == productId)
            return &known;
    }
    return nullptr;
}

// Ids start from the clock (milliseconds × 1000) and never go back: they stay unique also for a store that
// lost its file, and below 2^53 (exact in any JSON reader) for centuries.
qint64 LocalAppStore::takeId() {
    const qint64 seed = Platform::clock().now().toMSecsSinceEpoch() * 1000;
    m_lastId = std::max(m_lastId + 1, seed);
    return m_lastId;
}

void LocalAppStore::scheduleApproval(const PendingPurchase &purchase) {
    if (!purchase.approveAt)
        return;
    const qint64 wait = std::clamp<qint64>(Platform::clock().now().msecsTo(*purchase.approveAt), 0,
                                           std::numeric_limits<int>::max());
    QTimer::singleShot(int(wait), this, [this, id = purchase.id] { approve({id}); });
}

void LocalAppStore::approve(QList<qint64> ids) {
    const QDateTime now = Platform::clock().now();
    QList<StoreTransaction> approved;
    for (qint64 id : ids) {
        const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                        [&](const PendingPurchase &purchase) { return purchase.id == id; });
        if (found == m_pending.end()) // approved by hand already
            continue;
        const StoreTransaction transaction{found->id, found->productId, found->appAccountToken, now, true};
        m_pending.erase(found);
        m_transactions.append(transaction);
        approved.append(transaction);
    }
    if (approved.isEmpty())
        return;
    // Reported even when it could not be written: the purchase was approved, and the app delivers it now.
    // After a restart it would be approved once more with the same id, which the service takes as one.
    save();
    for (const StoreTransaction &transaction : std::as_const(approved))
        Q_EMIT purchaseApproved(transaction);
}

void LocalAppStore::load() {
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return;
    // What of the file is not taken, each with why. Unfinished purchases are money: before any of it is
    // dropped the file is copied aside, and without a copy the file is not written over at all.
    QStringList dropped;
    QString reason;
    const auto stored = JsonFile::readObject(m_path, &reason);
    if (!stored) {
        dropped << QStringLiteral("the whole file (%1)").arg(reason);
    } else {
        static const QStringList known{QStringLiteral("last_id"), QStringLiteral("transactions"),
                                       QStringLiteral("pending")};
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            if (!known.contains(it.key()))
                dropped << QStringLiteral("the unknown field \"%1\"").arg(it.key());
        }
        const QJsonValue lastId = stored->value(QStringLiteral("last_id"));
        const std::optional<qint64> last = numberFrom(lastId);
        m_lastId = last.value_or(0);
        if (!lastId.isUndefined() && !last)
            dropped << QStringLiteral("an unreadable last_id");
        const auto list = [&](const QString &key) {
            const QJsonValue value = stored->value(key);
            if (!value.isUndefined() && !value.isArray())
                dropped << QStringLiteral("\"%1\", which is not a list").arg(key);
            return value.toArray();
        };
        // An entry is taken as it will be written back; one that would not be written back exactly (a field
        // of another type or unknown here, a token that is no UUID) loses something, however little.
        int unreadable = 0;
        int altered = 0;
        for (const QJsonValue &value : list(QStringLiteral("transactions"))) {
            if (const auto transaction = transactionFrom(value.toObject())) {
                m_transactions.append(*transaction);
                m_lastId = std::max(m_lastId, transaction->id);
                altered += transactionJson(*transaction) != value.toObject();
            } else {
                ++unreadable;
            }
        }
        if (unreadable > 0)
            dropped << QStringLiteral("%1 unreadable transaction(s)").arg(unreadable);
        unreadable = 0;
        for (const QJsonValue &value : list(QStringLiteral("pending"))) {
            if (const auto purchase = pendingFrom(value.toObject())) {
                m_pending.append(*purchase);
                m_lastId = std::max(m_lastId, purchase->id);
                altered += pendingJson(*purchase) != value.toObject();
            } else {
                ++unreadable;
            }
        }
        if (unreadable > 0)
            dropped << QStringLiteral("%1 unreadable pending purchase(s)").arg(unreadable);
        if (altered > 0)
            dropped << QStringLiteral("what %1 entr(y/ies) held beyond what is kept of them").arg(altered);
    }
    if (dropped.isEmpty())
        return;
    const QString copy = keptCopy(m_path);
    if (copy.isEmpty()) {
        m_keepFile = true;
        qCWarning(lcPlatform).noquote()
            << QStringLiteral(
                   "LocalAppStore: cannot take %1 from %2, and no copy of it could be kept: the file "
                   "is left as it is and no purchase is recorded in it")
                   .arg(dropped.join(QStringLiteral(", ")), m_path);
        return;
    }
    qCWarning(lcPlatform).noquote() << QStringLiteral(
                                           "LocalAppStore: dropping %1 from %2; the file is kept as %3")
                                           .arg(dropped.join(QStringLiteral(", ")), m_path, copy);
}

bool LocalAppStore::save() {
    if (m_path.isEmpty())
        return true;
    if (m_keepFile) {
        qCWarning(lcPlatform) << "LocalAppStore: not writing over" << m_path
                              << "while what it holds could neither be read nor copied";
        return false;
    }
    QJsonArray transactions;
    for (const StoreTransaction &transaction : std::as_const(m_transactions))
        transactions.append(transactionJson(transaction));
    QJsonArray pending;
    for (const PendingPurchase &purchase : std::as_const(m_pending))
        pending.append(pendingJson(purchase));
    const QJsonObject stored{{QStringLiteral("last_id"), idText(m_lastId)},
                             {QStringLiteral("transactions"), transactions},
                             {QStringLiteral("pending"), pending}};
    // A crash or a full disk mid-write leaves the old list of transactions, never half of the new one.
    return AtomicFile::write(m_path, {QJsonDocument(stored).toJson(QJsonDocument::Indented)}, lcPlatform());
}
