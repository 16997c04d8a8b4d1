#include "GuestCatalogueViewModel.h"

#include "ApiError.h"
#include "AppSession.h"
#include "ErrorText.h"
#include "GuestLogging.h"
#include "JsonReader.h"
#include "LearningAPIClient.h"

#include <QVariantMap>

namespace {

// The points of a chapter as the catalogue reads them: their names only.
struct PointNames {
    QStringList items;

    static PointNames fromJson(const JsonReader &json) {
        return {json.list(QStringLiteral("items"),
                          [](const JsonReader &item) { return item.string(QStringLiteral("name")); })};
    }
};

// The catalogue's requests carry no credentials, and a 401 is never answered by a renewal.
LearningAPIClient guestClient() {
    return LearningAPIClient::unauthenticated();
}

} // namespace

GuestCatalogueViewModel::GuestCatalogueViewModel(QObject *parent) : ScreenViewModel(parent) {
    setLoading(true);
}

GuestCatalogueViewModel::~GuestCatalogueViewModel() = default;

QString GuestCatalogueViewModel::gradeLine(const ChapterItem &chapter) {
    return QStringLiteral("数学 · ") + QString::number(chapter.grade) + QStringLiteral(" 年级");
}

QString GuestCatalogueViewModel::titleLine(const ChapterItem &chapter) {
    return u'《' + chapter.name + u'》';
}

QString GuestCatalogueViewModel::lessonsLine(qsizetype points) {
    return QStringLiteral("共 ") + QString::number(points) + QStringLiteral(" 课 · 每课约 15 分钟");
}

QVariantList GuestCatalogueViewModel::chapterCards() const {
    QVariantList cards;
    for (const Entry &entry : m_entries) {
        QVariantList points;
        for (qsizetype i = 0; i < entry.points.size(); ++i) {
            points.append(QVariantMap{{QStringLiteral("number"), QString::number(i + 1)},
                                      {QStringLiteral("name"), entry.points[i]}});
        }
        cards.append(QVariantMap{{QStringLiteral("code"), entry.chapter.code},
                                 {QStringLiteral("gradeLine"), gradeLine(entry.chapter)},
                                 {QStringLiteral("title"), titleLine(entry.chapter)},
                                 {QStringLiteral("lessonsLine"), lessonsLine(entry.points.size())},
                                 {QStringLiteral("points"), points}});
    }
    return cards;
}

void GuestCatalogueViewModel::load() {
    auto task = run(); // runs on by itself; its outcome lands in the properties
}

QCoro::Task<> GuestCatalogueViewModel::run() {
    const Appearance load = renewAppearance();
    return loadAll(load);
}

void GuestCatalogueViewModel::cancel() {
    dropAppearance();
}

namespace {

// The whole catalogue, one request after another: the next leaves only once the previous answer is decoded,
// and none leaves for a load that was dropped meanwhile.
QCoro::Task<QList<GuestCatalogueViewModel::Entry>> fetchAll(ScreenViewModel::Appearance load,
                                                            QPointer<AppSession> session) {
    const LearningAPIClient client = guestClient();
    const auto stillWanted = [&load] {
        if (!load.current())
            throw ApiError::transport(TransportError::fromKind(TransportError::Kind::Cancelled));
    };
    // The session only lends its base URL, read anew for every request.
    const auto needSession = [&session] {
        if (session)
            return;
        qCWarning(lcGuest) << "no session to load the course catalogue with";
        throw UserFacingError(GuestCatalogueViewModel::failureMessage);
    };
    needSession();
    const ChapterList list = co_await client.fetchChapters(*session);
    QList<GuestCatalogueViewModel::Entry> result;
    result.reserve(list.items.size());
    for (const ChapterItem &chapter : list.items) {
        stillWanted();
        needSession();
        const PointNames points = co_await client.fetchChapterPoints<PointNames>(chapter.code, *session);
        result.append({chapter, points.items});
    }
    co_return result;
}

// The catalogue, or the one fixed text: transport failures, failed statuses and wrong shapes alike end it so,
// the partial result dropped; the cause is logged. A cancellation stays one (never shown).
QCoro::Task<QList<GuestCatalogueViewModel::Entry>> fetchCatalogue(ScreenViewModel::Appearance load,
                                                                  QPointer<AppSession> session) {
    Settled<QList<GuestCatalogueViewModel::Entry>> catalogue = co_await settle(fetchAll(load, session));
    if (catalogue || !::errorText(catalogue.failure()))
        co_return std::move(catalogue).take(); // the catalogue, or its cancellation thrown on
    qCInfo(lcGuest) << "course catalogue load failed:" << failureSummary(catalogue.failure());
    throw UserFacingError(GuestCatalogueViewModel::failureMessage);
}

} // namespace

QCoro::Task<> GuestCatalogueViewModel::loadAll(Appearance load) {
    co_await awaitLoad(
        load, fetchCatalogue(load, session()),
        [this](QList<Entry> entries) {
            if (m_entries == entries)
                return;
            m_entries = std::move(entries);
            Q_EMIT chaptersChanged();
        },
        lcGuest, "course catalogue not shown:", FailurePlace::InPlace);
}
