/*
 * Keeps the inbox's messages and derives from them, in rebuild, the rows of the chosen category,
 * the chip badges, and the header's counts and content flags. A load replaces the messages.
 * Opening a row copies the message into the selection, marks it read locally and sends a mark-read
 * whose failure is only logged. Mark-all marks read only the ids the server's answer confirms.
 * Each change here to messages, category or zone, and each loading or error change, ends in
 * rebuild, which signals only values that differ from what it last signalled.
 */
#include "HomeInboxViewModel.h"

#include "Analytics.h"
#include "Clock.h"
#include "ErrorText.h"
#include "HomeLogging.h"
#include "InboxTimeText.h"
#include "Platform.h"

#include <algorithm>
#include <exception>

namespace {

// The one kind whose detail action actionTapped records; other kinds' actions record nothing.
const QString generatedSetKind = QStringLiteral("question_set_ready");

// A single message's mark-read is fire-and-forget: its failure is only logged, never shown.
QCoro::Task<> logFailure(QCoro::Task<InboxMarkReadResult> marking) {
    // Callers keep no handle on this task, so this log line is the only trace a failed mark-read
    // leaves.
    const InboxMarkReadResult result = co_await marking;
    if (!result.succeeded())
        qCInfo(lcHome) << "inbox message not marked read:" << failureSummary(result.failure);
}

} // namespace

HomeInboxViewModel::HomeInboxViewModel(QObject *parent)
    : ScreenViewModel(parent), m_rows(new ListModel<InboxListRow>(this)),
      m_chips(new ListModel<InboxChip>(this)) {
    connect(this, &ScreenViewModel::loadingChanged, this, &HomeInboxViewModel::rebuild); // the loading line
    connect(this, &ScreenViewModel::errorChanged, this, &HomeInboxViewModel::rebuild);   // the empty state
    // Builds the chips and flags once, so QML has them before any load.
    rebuild();
}

HomeInboxViewModel::~HomeInboxViewModel() = default;

void HomeInboxViewModel::setTimeZone(const QTimeZone &zone) {
    m_zone = zone;
    rebuild();
}

// --- derived values

int HomeInboxViewModel::chipCount(InboxCategory category) const {
    // All counts every unread message, which makes unreadCount chipCount(All). E.g. unread A in
    // category X, unread B in Y and read C in X give All 2 and X 1.
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(), [&](const InboxMessage &message) {
        return !message.read &&
               (category == InboxCategory::All || InboxKindStyle::forKind(message.kind).category == category);
    }));
}

QString HomeInboxViewModel::headline() const {
    const int unread = unreadCount();
    return unread > 0 ? QString::number(unread) + QStringLiteral(" 条未读") : QStringLiteral("全部已读");
}

QString HomeInboxViewModel::totalLine() const {
    return QStringLiteral("共 ") + QString::number(total()) +
           QStringLiteral(" 条 · 课程、复习、活动一手掌握");
}

QString HomeInboxViewModel::emptyTitle() const {
    return emptyTitle(m_category);
}

QString HomeInboxViewModel::emptyTitle(InboxCategory category) {
    if (category == InboxCategory::All)
        return QStringLiteral("暂无通知");
    return QStringLiteral("暂无「") + InboxCategories::rawValue(category) + QStringLiteral("」类通知");
}

QVariantMap HomeInboxViewModel::selectedRow() const {
    if (!m_selected)
        return {};
    // Built afresh on each read from the copy taken at tap time, so its relative time follows the
    // clock.
    return ListModel<InboxListRow>::toMap(row(*m_selected, Platform::clock().now(), m_zone));
}

InboxListRow HomeInboxViewModel::row(const InboxMessage &message, const QDateTime &now,
                                     const QTimeZone &zone) {
    const InboxKindStyle style = InboxKindStyle::forKind(message.kind);
    InboxListRow row;
    row.messageId = message.id;
    row.key = QString::number(message.id);
    row.kind = message.kind;
    row.title = message.title;
    row.body = message.body;
    row.label = style.label;
    row.symbol = style.symbol;
    row.tone = style.color;
    row.read = message.read;
    row.time = InboxTimeText::relativeTime(message.createdAt, now, zone);
    row.fullTime = InboxTimeText::fullTime(message.createdAt, zone);
    row.actionTitle = style.actionTitle.value_or(QString());
    // A kind without an action title gets no destination, so the sheet has no button and opens
    // nothing.
    const InboxDestination destination =
        style.actionTitle ? InboxKindStyle::destination(message.kind) : InboxDestination::None;
    row.destination = InboxKindStyle::screen(destination);
    row.openProperties = InboxKindStyle::openProperties(destination);
    // E.g. an unread message reads "未读，" + label + "，" + title; a read one drops the first part.
    row.accessibleName =
        (message.read ? QString() : QStringLiteral("未读，")) + style.label + u'，' + message.title;
    return row;
}

// --- actions

void HomeInboxViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void HomeInboxViewModel::disappear() {
    dropAppearance();
}

QCoro::Task<> HomeInboxViewModel::runLoad() {
    if (!session())
        co_return;
    // The failure place is chosen when the load starts: before any list arrived the error replaces
    // the list, afterwards the list stays and the text shows as an alert.
    co_await awaitLoad(
        appearance(), InboxAPIClient().fetchInbox(fetchLimit, *session()),
        [this](QList<InboxMessage> messages) {
            // Set before setMessages so the rebuild it triggers already treats the list as
            // arrived; the next line clears an earlier refresh's failure text.
            m_loaded = true;
            setMessages(std::move(messages));
            setMessage(std::nullopt);
        },
        lcHome, "inbox not loaded:", m_loaded ? FailurePlace::Alert : FailurePlace::InPlace);
}

void HomeInboxViewModel::chooseCategory(const QString &category) {
    const std::optional<InboxCategory> chosen = InboxCategories::fromRawValue(category);
    // Unknown text or the current category changes nothing and emits nothing.
    if (!chosen || *chosen == m_category)
        return;
    m_category = *chosen;
    rebuild();
    Q_EMIT categoryChanged();
}

void HomeInboxViewModel::open(int row) {
    // The index is into the filtered rows, not m_messages, so the message is found again by id.
    if (row < 0 || row >= m_rows->count())
        return;
    const qint64 id = m_rows->at(row).messageId;
    const auto found = std::find_if(m_messages.begin(), m_messages.end(),
                                    [&](const InboxMessage &message) { return message.id == id; });
    if (found == m_messages.end())
        return;
    // The sheet shows the message as it was tapped.
    m_selected = *found;
    Q_EMIT selectedChanged();
    // An already read message only opens; no request is sent.
    if (found->read)
        return;
    // Flipped before the request so the row and counts change at once; the flag stays even if the
    // request fails, until a load replaces the list.
    found->read = true;
    rebuild();
    if (session()) {
        auto task = logFailure(InboxAPIClient().markRead({id}, *session()));
    }
}

void HomeInboxViewModel::closeDetail() {
    if (!m_selected)
        return;
    m_selected.reset();
    Q_EMIT selectedChanged();
}

void HomeInboxViewModel::markAllRead() {
    auto task = runMarkAllRead();
}

QCoro::Task<> HomeInboxViewModel::runMarkAllRead() {
    if (!session())
        co_return;
    QList<qint64> ids;
    for (const InboxMessage &message : std::as_const(m_messages)) {
        if (!message.read)
            ids.append(message.id);
    }
    QCoro::Task<InboxMarkReadResult> request = InboxAPIClient().markRead(std::move(ids), *session());
    // The ids the server confirmed are read, also when a later run of them failed; that failure is then the
    // write's. Closed meanwhile: the requests have finished, but there is no screen left to show them on.
    const auto show = [this](const InboxMarkReadResult &result) {
        // Confirmed ids are applied before any failure is rethrown, so a partial success still
        // marks what the server accepted.
        markConfirmed(result.confirmed);
        if (!result.succeeded())
            std::rethrow_exception(result.failure);
    };
    co_await awaitWrite(std::move(request), show, lcHome, "inbox not all marked read:");
}

void HomeInboxViewModel::actionTapped() {
    // Only the generated-set kind is tracked; without a refId the request_id is sent empty.
    if (!m_selected || m_selected->kind != generatedSetKind)
        return;
    Analytics::shared().track(QStringLiteral("gen_ready_open"),
                              {{QStringLiteral("request_id"),
                                m_selected->refId ? QString::number(*m_selected->refId) : QString()}});
}

// --- state

void HomeInboxViewModel::setMessages(QList<InboxMessage> messages) {
    m_messages = std::move(messages);
    rebuild();
}

void HomeInboxViewModel::markConfirmed(const QList<qint64> &ids) {
    if (ids.isEmpty())
        return;
    // Ids of messages already read or no longer listed are ignored, and rebuild runs only when
    // some flag actually changed.
    const QSet<qint64> confirmed(ids.cbegin(), ids.cend());
    bool changed = false;
    for (InboxMessage &message : m_messages) {
        if (!message.read && confirmed.contains(message.id)) {
            message.read = true;
            changed = true;
        }
    }
    if (changed)
        rebuild();
}

void HomeInboxViewModel::rebuild() {
    const QDateTime now = Platform::clock().now();
    QList<InboxListRow> rows;
    for (const InboxMessage &message : std::as_const(m_messages)) {
        // Rows keep the server's order; only the category filter drops messages.
        if (m_category == InboxCategory::All || InboxKindStyle::forKind(message.kind).category == m_category)
            rows.append(row(message, now, m_zone));
    }
    m_rows->replaceAll(std::move(rows));

    QList<InboxChip> chips;
    for (const InboxCategory category : InboxCategories::allCases())
        chips.append({InboxCategories::rawValue(category), chipCount(category), category == m_category});
    m_chips->replaceAll(std::move(chips));

    const int unread = unreadCount();
    // E.g. switching category keeps unread and total the same, so no countsChanged is emitted.
    if (unread != m_shownUnread || total() != m_shownTotal) {
        m_shownUnread = unread;
        m_shownTotal = total();
        Q_EMIT countsChanged();
    }
    // These flags also depend on loading and error, which is why those signals are connected to
    // rebuild.
    if (showsCounts() != m_shownCounts || showsLoading() != m_shownLoading || showsEmpty() != m_shownEmpty) {
        m_shownCounts = showsCounts();
        m_shownLoading = showsLoading();
        m_shownEmpty = showsEmpty();
        Q_EMIT contentChanged();
    }
}
