/*
 * Turns the membership client's entitlement status and SKU list into the page's tier text, quota
 * rows and SKU rows, and tracks which SKU shows as being bought. Each load fetches both lists
 * together but applies the SKUs only after the entitlements succeed. The buying state comes from
 * the session's shared purchases object, reached again after each session change. The page can
 * also hold a SKU of its own through the post-purchase wait and reload. Every change to either
 * source passes through `updateBuying`, which refreshes the SKU rows and signals only when the
 * shown SKU actually differs.
 */
#include "MembershipViewModel.h"

#include "ErrorText.h"
#include "MembershipLabels.h"
#include "MembershipLogging.h"
#include "MembershipPurchases.h"

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>

// Example: used 3, limit 10, remaining 7 gives "7 / 10" and a progress of 0.3. Used 12 of 10 is
// clamped to 1.0. A limit of 0 gives no bar, a progress of 0 and `notIncludedText`.
MembershipQuotaRow MembershipQuotaRow::from(const QuotaUsage &quota) {
    MembershipQuotaRow row;
    row.bucket = quota.bucket;
    row.label = quotaBucketLabel(quota.bucket);
    row.countText = MembershipViewModel::countText(quota);
    // The count turns red only at exactly zero remaining, not when the count is below zero.
    row.countIsRed = quota.remaining == 0;
    row.showsBar = quota.limit > 0;
    row.used = quota.used;
    row.limit = quota.limit;
    row.progress = quota.limit > 0 ? std::clamp(double(quota.used) / double(quota.limit), 0.0, 1.0) : 0.0;
    return row;
}

MembershipSkuRow MembershipSkuRow::from(const SkuItem &sku, bool isBuying) {
    MembershipSkuRow row;
    row.skuId = sku.skuId;
    row.name = sku.name;
    // A period of 30 days gives "30 天". With no period the text is empty.
    row.periodText = sku.periodDays ? QString::number(*sku.periodDays) + QStringLiteral(" 天") : QString();
    row.priceText = u'¥' + sku.price;
    row.isBuying = isBuying;
    return row;
}

MembershipViewModel::MembershipViewModel(QObject *parent)
    : ScreenViewModel(parent), m_quotas(new ListModel<MembershipQuotaRow>(this)),
      m_skuRows(new ListModel<MembershipSkuRow>(this)) {}

MembershipViewModel::~MembershipViewModel() = default;

// Runs inside `updateBuying` because switching purchases objects can change the shown SKU. The old
// connections are cut first so that a former session's object no longer drives this page.
void MembershipViewModel::sessionReplaced() {
    updateBuying([&] {
        for (QMetaObject::Connection &connection : m_purchaseConnections)
            disconnect(connection);
        AppSession *session = this->session();
        // `forSession` returns the session's existing child, so every page of one session shares
        // the same purchase state.
        m_purchases = session ? MembershipPurchases::forSession(*session) : nullptr;
        if (m_purchases) {
            m_purchaseConnections[0] = connect(m_purchases, &MembershipPurchases::buyingSkuChanged, this,
                                               [this] { updateBuying([] {}); });
            m_purchaseConnections[1] = connect(m_purchases, &MembershipPurchases::purchaseEnded, this,
                                               &MembershipViewModel::purchaseEnded);
            m_purchaseConnections[2] = connect(m_purchases, &MembershipPurchases::reloadDue, this,
                                               [this] { auto task = runLoad(true); });
        }
    });
}

QString MembershipViewModel::tierLabel() const {
    return m_status ? membershipTierLabel(m_status->tier) : QString();
}

QString MembershipViewModel::expiryText() const {
    return m_status ? expiryText(m_status->expiresAt) : QString();
}

std::optional<QString> MembershipViewModel::buyingSku() const {
    // The hold outranks the purchases object, which has already cleared its SKU by the time the
    // hold matters.
    if (m_hold)
        return m_hold;
    return m_purchases ? m_purchases->buyingSku() : std::nullopt;
}

void MembershipViewModel::appear() {
    load();
}

void MembershipViewModel::disappear() {
    dropAppearance();
}

void MembershipViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void MembershipViewModel::buy(int row) {
    // Also ignored during the hold, so no second purchase starts before the reload shows the first
    // one's result.
    if (anyBuying() || !m_purchases || row < 0 || row >= m_skus.size())
        return;
    m_purchases->buy(m_skus.at(row));
}

QCoro::Task<> MembershipViewModel::runLoad(bool quiet) {
    QPointer<AppSession> session = this->session();
    const Appearance appearance = this->appearance();
    if (!session)
        co_return;
    // A quiet load is the one `reloadDue` triggers. Recovering again there would start a new
    // recovery from the one that just ended.
    if (!quiet && m_purchases)
        m_purchases->recover();
    // Before any status arrived a failure stands where the page would be, never a page of empty sections; a
    // failed reload of a page on show keeps it and says so on top. A quiet reload says nothing.
    const auto place = [this, quiet] {
        // Evaluated separately for each `awaitLoad`. On a first visit a failed entitlements fetch
        // shows in place, but if entitlements succeed and the SKUs fail, `hasStatus` is now true,
        // so that failure becomes an alert.
        return quiet ? FailurePlace::Silent : hasStatus() ? FailurePlace::Alert : FailurePlace::InPlace;
    };

    // Both at once; a failure of the first drops the second's answer.
    auto entitlements = m_client.fetchEntitlements(*session);
    auto skus = m_client.fetchSkus(*session);
    const bool loaded = co_await awaitLoad(
        appearance, std::move(entitlements),
        [this](EntitlementStatus status) { setStatus(std::move(status)); }, lcMembership,
        "membership not loaded:", place());
    // When entitlements fail, the SKU task is never awaited and its answer is discarded.
    if (!loaded)
        co_return;
    co_await awaitLoad(
        appearance, std::move(skus), [this](QList<SkuItem> items) { setSkus(std::move(items)); },
        lcMembership, "membership not loaded:", place());
}

void MembershipViewModel::purchaseEnded(const QString &skuId, const QString &message, bool reload) {
    // An empty message means there is nothing to show.
    if (!message.isEmpty())
        setMessage(message);
    if (reload) {
        auto task = reloadAfterPurchase(skuId); // runs on by itself, guarded against the page going
    }
}

QCoro::Task<> MembershipViewModel::reloadAfterPurchase(QString skuId) {
    const Appearance self = appearance();
    // Keeps the buttons disabled, since the purchases object clears its SKU right after
    // `purchaseEnded`.
    updateBuying([&] { m_hold = skuId; });
    co_await QCoro::sleepFor(std::chrono::milliseconds(reloadDelayMs));
    // If the page went away during the wait, it stops here without touching any member.
    if (!self.alive())
        co_return;
    co_await runLoad();
    if (!self.alive())
        co_return;
    updateBuying([&] { m_hold.reset(); });
}

// Example: while the hold is "gold", the purchases object clearing "gold" still leaves "gold"
// shown, so no rows are rebuilt and no signal is sent.
void MembershipViewModel::updateBuying(const std::function<void()> &change) {
    change();
    // Compared with what was shown last: the purchases object has already changed when it signals.
    if (buyingSku() == m_shownBuying)
        return;
    m_shownBuying = buyingSku();
    refreshSkuRows();
    Q_EMIT buyingSkuChanged();
}

void MembershipViewModel::setStatus(EntitlementStatus status) {
    // The old texts are captured first, so `statusChanged` fires only on the first status or when
    // the shown tier or expiry changes. Quota rows are replaced every time.
    const QString oldTier = tierLabel();
    const QString oldExpiry = expiryText();
    const bool had = hasStatus();
    m_quotas->replaceAll(quotaRows(status.quotas));
    m_status = std::move(status);
    if (!had || tierLabel() != oldTier || expiryText() != oldExpiry)
        Q_EMIT statusChanged();
}

void MembershipViewModel::setSkus(QList<SkuItem> skus) {
    m_skus = std::move(skus);
    refreshSkuRows();
}

void MembershipViewModel::refreshSkuRows() {
    const std::optional<QString> buying = buyingSku();
    QList<MembershipSkuRow> rows;
    rows.reserve(m_skus.size());
    for (const SkuItem &sku : std::as_const(m_skus))
        rows.append(MembershipSkuRow::from(sku, buying == sku.skuId));
    m_skuRows->replaceAll(std::move(rows));
}

QString MembershipViewModel::countText(const QuotaUsage &quota) {
    if (quota.limit == 0)
        return notIncludedText;
    // Plain digits: never grouped, whatever the locale.
    return QString::number(quota.remaining) + QStringLiteral(" / ") + QString::number(quota.limit);
}

QString MembershipViewModel::expiryText(const std::optional<QString> &expiresAt) {
    // An expiry shorter than 10 characters is kept whole.
    return expiresAt ? expiresAt->left(10) : permanentText;
}

QList<MembershipQuotaRow> MembershipViewModel::quotaRows(const QMap<QString, QuotaUsage> &quotas) {
    QList<MembershipQuotaRow> rows;
    rows.reserve(quotas.size());
    // The rows come in the map's key order, and the stable sort keeps that order among equal
    // buckets.
    for (const QuotaUsage &quota : quotas)
        rows.append(MembershipQuotaRow::from(quota));
    std::stable_sort(rows.begin(), rows.end(), [](const MembershipQuotaRow &a, const MembershipQuotaRow &b) {
        return a.bucket < b.bucket;
    });
    return rows;
}
