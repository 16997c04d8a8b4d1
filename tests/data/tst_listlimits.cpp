// Every list the service fills is taken no further than its page: an answer of a thousand rows more than
// that keeps the first rows, in order, and leaves the rest undecoded (a bad row past the limit fails
// nothing). An answer of a hundred thousand rows is cut before it is read, and costs about its text.
#include "CatalogueModels.h"
#include "CompanionMemories.h"
#include "HomeLayoutModels.h"
#include "InboxMessage.h"
#include "LearningModels.h"
#include "MembershipModels.h"
#include "ResidentMemory.h"
#include "SettingsDocument.h"
#include "StudyReport.h"
#include "WrongBookModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <malloc.h>

#include <functional>
#include <numeric>

namespace {

// Decodes the text of a list answer whose array holds `rows` and says which rows it kept, by their "n".
using Decode = std::function<QList<qint64>(const QJsonArray &rows)>;

// Builds a Decode for an answer shaped as an object: the rows go under `field` next to the fixed
// keys in `extra`, the whole is written as compact text and parsed with the AsIs key rule,
// `List::fromJson` decodes it, and `n` turns each row the list kept into its number. Rows the list
// did not keep never become a Row, so `n` sees only kept rows.
template <typename List, typename Row>
Decode envelope(const QString &field, std::function<QList<Row>(const List &)> items,
                std::function<qint64(const Row &)> n, QJsonObject extra = {}) {
    // Captures by value because the returned function is stored in a test data row and called
    // after `envelope` has returned; captures by reference would dangle by then.
    return [=](const QJsonArray &rows) {
        // Starting from `extra` supplies the sibling keys a model needs besides its rows, such as
        // the path fields of a learning path. `insert` then replaces any key of the same name with
        // the big array.
        QJsonObject body = extra;
        body.insert(field, rows);
        QList<qint64> kept;
        // The model is handed text, not a QJsonObject, so the test runs through parsing from
        // bytes, where an answer can be cut before it is read.
        const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
        for (const Row &row : items(List::fromJson(JsonReader::parse(text, JsonKeys::AsIs))))
            kept.append(n(row));
        return kept;
    };
}

// Shorthand for the membership lists, whose rows always sit under "items" in a
// `MembershipItems<Item>`. The template arguments are given explicitly because a lambda cannot be
// deduced into a std::function parameter.
template <typename Item>
Decode items(std::function<qint64(const Item &)> n, QJsonObject extra = {}) {
    return envelope<MembershipItems<Item>, Item>(
        QStringLiteral("items"), [](const MembershipItems<Item> &list) { return list.items; }, n, extra);
}

} // namespace

// Registers Decode with the meta-type system so `addColumn<Decode>` and `QFETCH(Decode, …)` accept
// it.
Q_DECLARE_METATYPE(Decode)

class TestListLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a decoder with a valid row, the field that numbers it and the limit the list
    // should stop at. Because row i is numbered i and each decoder maps a kept row back to that
    // number, keeping the first rows in order means returning exactly 0 … limit−1.
    void firstRowsKept_data() {
        QTest::addColumn<Decode>("decode");
        QTest::addColumn<QJsonObject>("row"); // a valid row; "n" is set per row
        QTest::addColumn<QString>("n");       // the field that numbers the rows
        QTest::addColumn<bool>("textual");    // whether that field is a string on the wire
        QTest::addColumn<qsizetype>("limit");

        // The inbox answer is a bare array and its limit is an argument, here 50, so its decoder
        // is written by hand rather than through `envelope`.
        QTest::newRow("inbox, the limit asked for") << Decode([](const QJsonArray &rows) {
            QList<qint64> kept;
            for (const InboxMessage &m :
                 InboxMessage::listFromJson(QJsonDocument(rows).toJson(QJsonDocument::Compact), 50))
                kept.append(m.id);
            return kept;
        })
                                                    << QJsonObject{{"kind", "promo"},
                                                                   {"title", "t"},
                                                                   {"body", "b"},
                                                                   {"created_at", "2026-03-01T08:00:00Z"},
                                                                   {"read", false}}
                                                    << "id" << false << qsizetype(50);
        // `orderNo` travels as a string, so `textual` is true and the projection reads it back
        // with `toLongLong`: the text "42" gives 42.
        QTest::newRow("orders") << items<OrderItem>([](const OrderItem &o) { return o.orderNo.toLongLong(); })
                                << QJsonObject{{"skuId", "s"},          {"skuName", "月度会员"},
                                               {"amount", "30.00"},     {"channel", "iap"},
                                               {"platform", "desktop"}, {"state", "Paid"}}
                                << "orderNo" << true << OrderItem::maxRows;
        QTest::newRow("products") << items<SkuItem>([](const SkuItem &s) { return s.skuId.toLongLong(); })
                                  << QJsonObject{{"tier", "plus"}, {"name", "月度会员"}, {"price", "30.00"}}
                                  << "skuId" << true << SkuItem::maxRows;
        // The same `envelope` pattern with the list and row types spelled out, for lists not
        // wrapped in `MembershipItems`.
        QTest::newRow("memories") << envelope<MemoryList, MemoryEntry>(
                                         "items", [](const MemoryList &l) { return l.items; },
                                         [](const MemoryEntry &e) { return e.id.toLongLong(); })
                                  << QJsonObject{{"kind", "goal"},
                                                 {"text", "背单词"},
                                                 {"createdAt", "2026-03-01T08:00:00Z"}}
                                  << "id" << true << MemoryList::maxRows;
        QTest::newRow("wrong book") << envelope<WrongBookList, WrongItem>(
                                           "items", [](const WrongBookList &l) { return l.items; },
                                           [](const WrongItem &w) { return w.wrongItemId; })
                                    << QJsonObject{{"kpCode", "k"},
                                                   {"kpName", "分数"},
                                                   {"state", "new"},
                                                   {"correctStreak", 0},
                                                   {"due", false}}
                                    << "wrongItemId" << false << WrongBookList::maxRows;
        // The row object is empty, so each generated row carries only its `questionId`. The keys
        // the variants answer needs around its rows come through `extra`.
        QTest::newRow("variants") << envelope<VariantsResponse, VariantQuestion>(
                                         "items", [](const VariantsResponse &l) { return l.items; },
                                         [](const VariantQuestion &q) { return q.questionId; },
                                         QJsonObject{{"wrongItemId", 1}, {"insufficient", false}})
                                  << QJsonObject{} << "questionId" << false << VariantsResponse::maxRows;
        QTest::newRow("question bank")
            << envelope<PracticeQuestionList, VariantQuestion>(
                   "items", [](const PracticeQuestionList &l) { return l.items; },
                   [](const VariantQuestion &q) { return q.questionId; })
            << QJsonObject{} << "questionId" << false << PracticeQuestionList::maxRows;
        QTest::newRow("chapters") << envelope<ChapterList, ChapterItem>(
                                         "items", [](const ChapterList &l) { return l.items; },
                                         [](const ChapterItem &c) { return c.code.toLongLong(); })
                                  << QJsonObject{{"subject", "math"},
                                                 {"stage", "primary"},
                                                 {"grade", 3},
                                                 {"name", "分数"}}
                                  << "code" << true << ChapterList::maxRows;
        QTest::newRow("knowledge points")
            << envelope<KnowledgePointList, KnowledgePointItem>(
                   "items", [](const KnowledgePointList &l) { return l.items; },
                   [](const KnowledgePointItem &k) { return k.code.toLongLong(); })
            << QJsonObject{{"name", "通分"}} << "code" << true << KnowledgePointList::maxRows;
        // Home cards sit under "grid" rather than "items", and their limit is `maxCards`.
        QTest::newRow("home cards") << envelope<HomeLayoutSlots, HomeGridCard>(
                                           "grid", [](const HomeLayoutSlots &l) { return l.grid; },
                                           [](const HomeGridCard &c) { return c.id.toLongLong(); })
                                    << QJsonObject{{"type", "inbox"}, {"size", "large"}} << "id" << true
                                    << HomeLayoutSlots::maxCards;
        QTest::newRow("learning path") << envelope<LearningPathView, LearningItemView>(
                                              "items", [](const LearningPathView &l) { return l.items; },
                                              [](const LearningItemView &i) { return i.itemId; },
                                              QJsonObject{{"pathId", 1},
                                                          {"goalType", "chapter"},
                                                          {"goal", "分数"},
                                                          {"status", "active"},
                                                          {"unlockedOrder", 1},
                                                          {"prefetch", 1}})
                                       << QJsonObject{{"listOrder", 1},
                                                      {"kpCode", "k"},
                                                      {"kpName", "通分"},
                                                      {"state", "open"},
                                                      {"openable", true}}
                                       << "itemId" << false << LearningPathView::maxItems;
        // These fixed parts are shared by the three report rows. `reportRest` holds empty "days",
        // "chapters" and "weakPoints" arrays, and `envelope` overwrites only the one under test
        // with the numbered rows.
        const QJsonObject week{{"attempts", 0}, {"correct", 0}, {"lessonsCompleted", 0}, {"activeDays", 0}};
        const QJsonObject reportRest{
            {"windowDays", 7},      {"minAttempts", 3},         {"week", week},
            {"days", QJsonArray()}, {"chapters", QJsonArray()}, {"weakPoints", QJsonArray()}};
        const QJsonObject kp{
            {"kpName", "通分"}, {"attempts", 1}, {"correct", 1}, {"openWrong", 0}, {"level", "weak"}};
        // Days are numbered through `date`, written as text, so day i carries the date "i" and is
        // read back with `toLongLong`.
        QTest::newRow("report days") << envelope<StudyReport, StudyReport::Day>(
                                            "days", [](const StudyReport &r) { return r.days; },
                                            [](const StudyReport::Day &d) { return d.date.toLongLong(); },
                                            reportRest)
                                     << QJsonObject{{"attempts", 1}, {"correct", 1}} << "date" << true
                                     << StudyReport::maxDays;
        QTest::newRow("report weak points")
            << envelope<StudyReport, StudyReport::Kp>(
                   "weakPoints", [](const StudyReport &r) { return r.weakPoints; },
                   [](const StudyReport::Kp &k) { return k.kpCode.toLongLong(); }, reportRest)
            << kp << "kpCode" << true << StudyReport::maxRows;
        // A chapter is decoded on its own here, and its "kps" array is held to the same `maxRows`
        // as the report's weak points.
        QTest::newRow("report chapter's points")
            << envelope<StudyReport::Chapter, StudyReport::Kp>(
                   "kps", [](const StudyReport::Chapter &c) { return c.kps; },
                   [](const StudyReport::Kp &k) { return k.kpCode.toLongLong(); },
                   QJsonObject{{"chapterCode", "c"}, {"chapterName", "分数"}})
            << kp << "kpCode" << true << StudyReport::maxRows;
        QTest::newRow("settings rows")
            << envelope<SettingsSection, SettingsItem>(
                   "items", [](const SettingsSection &s) { return s.items; },
                   [](const SettingsItem &i) { return i.id.toLongLong(); }, QJsonObject{{"id", "account"}})
            << QJsonObject{{"type", "link"}, {"title", "账号"}} << "id" << true << SettingsSection::maxItems;
        // Each section carries an empty "items" array, so a section decodes with no rows of its
        // own.
        QTest::newRow("settings sections")
            << envelope<SettingsPageDocument, SettingsSection>(
                   "sections", [](const SettingsPageDocument &d) { return d.sections; },
                   [](const SettingsSection &s) { return s.id.toLongLong(); },
                   QJsonObject{{"schemaVersion", "1"}, {"pageId", "me"}, {"revision", 1}, {"title", "我的"}})
            << QJsonObject{{"items", QJsonArray()}} << "id" << true << SettingsPageDocument::maxSections;
    }
    void firstRowsKept() {
        QFETCH(Decode, decode);
        QFETCH(QJsonObject, row);
        QFETCH(QString, n);
        QFETCH(bool, textual);
        QFETCH(qsizetype, limit);
        // Every row is a copy of the template with its numbering field set to its index: text such
        // as "7" when `textual`, otherwise the integer 7.
        QJsonArray rows;
#if defined(__SANITIZE_ADDRESS__)
        // The peak is not checked there (below): rows enough to pass every limit, in an instrumented tenth of
        // the time.
        constexpr qsizetype kRows = 10000;
#else
        constexpr qsizetype kRows = 100000;
#endif
        for (qsizetype i = 0; i < kRows; ++i) {
            QJsonObject numbered = row;
            numbered.insert(n, textual ? QJsonValue(QString::number(i)) : QJsonValue(qint64(i)));
            rows.append(numbered);
        }
        // This non-object sits at index kRows, after every numbered row. Had the decoder read that
        // far it would have met an element that is not a row.
        rows.append(QJsonValue(QStringLiteral("not a row"))); // never read
        // With a limit of 50, `iota` fills the list with 0, 1, …, 49.
        QList<qint64> expected(limit);
        std::iota(expected.begin(), expected.end(), 0);
        // The note of the rows left out is an info line, shown only when asked for.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.platform.info=true"));
        // The guard clears the filter rules however this function ends, including an early return
        // from a failed QCOMPARE, so later tests do not keep the info category switched on.
        const auto unfiltered = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
        // The info line must appear during the decode below, or QTest reports an expected message
        // that never came. With a limit of 50 the pattern is "the first 50 are kept", matched
        // anywhere in the message.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("the first %1 are kept").arg(limit)));
        // The size of the whole answer as compact text, in KiB, is the yardstick the peak below is
        // measured against.
        const qint64 textKb = QJsonDocument(rows).toJson(QJsonDocument::Compact).size() / 1024;
        malloc_trim(0); // what earlier rows freed would be taken again without growing the resident set
        // The baseline is taken after the rows are built and the heap is trimmed, so the peak
        // measured below counts what decoding adds.
        const qint64 before = residentKb();
        resetPeakResident();
        QCOMPARE(decode(rows), expected);
#if !defined(__SANITIZE_ADDRESS__) // which keeps freed memory in quarantine
        // The answer is written and cut; read whole, 8 MB of chapters took 70 MB more.
        const qint64 peakKb = peakResidentKb() - before;
        // The allowance is three times the text plus 8 MiB. For a 10,000 kB answer the peak must
        // stay under 3 × 10000 + 8192 = 38192 kB.
        QVERIFY2(peakKb < 3 * textKb + 8 * 1024,
                 qPrintable(QStringLiteral("%1 kB for %2").arg(peakKb).arg(textKb)));
#endif

        // Within the limit, every row is kept and nothing is noted.
        QJsonArray fewer;
        // Taking the first rows of the same array gives rows already numbered 0, 1 and 2, as text
        // or as numbers, whichever this decoder expects.
        for (qsizetype i = 0; i < 3; ++i)
            fewer.append(rows.at(i));
        QCOMPARE(decode(fewer), (QList<qint64>{0, 1, 2}));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestListLimits)
#include "tst_listlimits.moc"
