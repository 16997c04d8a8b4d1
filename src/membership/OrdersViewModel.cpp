#include "OrdersViewModel.h"

#include "MembershipLabels.h"
#include "MembershipLogging.h"

OrderRow OrderRow::from(const OrderItem &order) {
    OrderRow row;
    row.orderNo = order.orderNo;
    row.skuName = order.skuName;
    row.amountText = u'¥' + order.amount;
    row.stateLabel = orderStateLabel(order.state);
    row.isPaid = order.state == QLatin1String("Paid");
    row.dateText = order.createdAt ? order.createdAt->left(10) : QStringLiteral("—");
    row.cancellable = OrdersViewModel::isCancellable(order.state);
    return row;
}

OrdersViewModel::OrdersViewModel(QObject *parent)
    : ScreenViewModel(parent), m_rows(new ListModel<OrderRow>(this)) {
    // The list's state includes the loading flag.
    connect(this, &ScreenViewModel::loadingChanged, this, &OrdersViewModel::listStateChanged);
    connect(this, &ScreenViewModel::errorChanged, this, &OrdersViewModel::listStateChanged);
}

OrdersViewModel::~OrdersViewModel() = default;

bool OrdersViewModel::isCancellable(const QString &state) {
    return state == QLatin1String("Created") || state == QLatin1String("Paying");
}

// --- the list

void OrdersViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void OrdersViewModel::disappear() {
    dropAppearance();
}

QCoro::Task<> OrdersViewModel::runLoad() {
    if (!session())
        co_return;
    const MembershipAPIClient client = m_client;
    // The rows shown stay until the new answer arrives.
    co_await awaitLoad(
        appearance(), client.fetchOrders(*session()),
        [this](QList<OrderItem> orders) {
            m_loaded = true;
            setOrders(std::move(orders));
        },
        lcMembership, "orders not loaded:", m_loaded ? FailurePlace::Alert : FailurePlace::InPlace);
}

void OrdersViewModel::setOrders(QList<OrderItem> orders) {
    const ListState before = listState();
    QList<OrderRow> rows;
    rows.reserve(orders.size());
    for (const OrderItem &order : std::as_const(orders))
        rows.append(OrderRow::from(order));
    m_orders = std::move(orders);
    m_rows->replaceAll(std::move(rows)); // signals only the rows that came, went or changed
    if (listState() != before)
        Q_EMIT listStateChanged();
}

// --- cancelling

void OrdersViewModel::cancel(const QString &orderNo) {
    auto task = runCancel(orderNo); // runs to its end, whether the page stays or not
}

QCoro::Task<> OrdersViewModel::runCancel(QString orderNo) {
    if (!session())
        co_return;
    const MembershipAPIClient client = m_client;
    QCoro::Task<OrderItem> request = client.cancelOrder(orderNo, *session());
    // The list as it is now, which a refresh may have replaced meanwhile: the order is found by its number.
    const auto patch = [this, orderNo](const OrderItem &answer) {
        const auto position =
            std::find_if(m_orders.cbegin(), m_orders.cend(),
                         [&orderNo](const OrderItem &order) { return order.orderNo == orderNo; });
        if (position == m_orders.cend()) {
            qCDebug(lcMembership) << "cancelled order no longer listed; its answer is dropped";
            return;
        }
        QList<OrderItem> patched = m_orders;
        patched[position - m_orders.cbegin()] = answer;
        setOrders(std::move(patched));
    };
    co_await awaitWrite(std::move(request), patch, lcMembership, "order not cancelled:");
}
