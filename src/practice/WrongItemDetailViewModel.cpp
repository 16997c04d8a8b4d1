/*
 * Presents one wrong-book entry to QML and loads its same-source variants. setItem stores the
 * entry and emits itemChanged, and every text getter reads m_item, falling back to a placeholder
 * when a field is absent. appear() starts runLoad, which fetches variants through m_fetch with the
 * current session and hands the result to setVariants; that rebuilds the row model and emits
 * variantsChanged. disappear() drops the appearance, so a load still running when the page hides
 * writes nothing.
 */
#include "WrongItemDetailViewModel.h"

#include "PracticeLogging.h"
#include "WrongBookAPIClient.h"

namespace {

// Gives the text only when the question, its stem and the stem's text are all present, so each
// caller picks its own fallback.
std::optional<QString> stemOf(const std::optional<QuestionSnapshot> &question) {
    if (question && question->stem && question->stem->text)
        return question->stem->text;
    return std::nullopt;
}

QVariantList optionsOf(const std::optional<QList<QuestionSnapshot::Option>> &options) {
    // Absent options become an empty list, so optionList always receives a list.
    return QuestionSnapshot::optionList(options.value_or(QList<QuestionSnapshot::Option>()));
}

} // namespace

QString VariantRow::label() const {
    return question.stemText();
}

// The default fetch builds a new WrongBookAPIClient on each call; the second constructor takes any
// other Fetch.
WrongItemDetailViewModel::WrongItemDetailViewModel(QObject *parent)
    : WrongItemDetailViewModel(
          [](qint64 id, AppSession &session) { return WrongBookAPIClient().fetchVariants(id, session); },
          parent) {}

WrongItemDetailViewModel::WrongItemDetailViewModel(Fetch fetch, QObject *parent)
    : ScreenViewModel(parent), m_fetch(std::move(fetch)), m_rows(new ListModel<VariantRow>(this)) {}

void WrongItemDetailViewModel::setItem(const WrongItem &item) {
    // An equal entry is skipped, so reassigning the same item does not re-evaluate every bound
    // property.
    if (m_item == item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
}

void WrongItemDetailViewModel::setItemValue(const QVariant &item) {
    // A value that cannot convert to WrongItem is ignored and the current entry stays.
    if (item.canConvert<WrongItem>())
        setItem(item.value<WrongItem>());
}

QString WrongItemDetailViewModel::stemText() const {
    return stemOf(m_item.question).value_or(QStringLiteral("（题干不可用）"));
}

QStringList WrongItemDetailViewModel::optionLines() const {
    QStringList lines;
    if (m_item.question && m_item.question->options) {
        // Each line is the label, a space, then the text; a missing label leaves the line starting
        // with the space.
        for (const QuestionSnapshot::Option &option : *m_item.question->options)
            lines.append(option.label.value_or(QString()) + u' ' + option.text.value_or(QString()));
    }
    return lines;
}

QString WrongItemDetailViewModel::method() const {
    return m_item.errorLayers && m_item.errorLayers->method ? *m_item.errorLayers->method
                                                            : QStringLiteral("—");
}

QString WrongItemDetailViewModel::misconception() const {
    return m_item.errorLayers && m_item.errorLayers->misconception ? *m_item.errorLayers->misconception
                                                                   : QStringLiteral("—");
}

QString WrongItemDetailViewModel::tags() const {
    return m_item.errorLayers && m_item.errorLayers->tags ? m_item.errorLayers->tags->join(u"、") : QString();
}

QVariantMap WrongItemDetailViewModel::redoProperties() const {
    // With no question id there is nothing to redo, so QML gets an empty map, matching canRedo
    // being false.
    if (!m_item.questionId)
        return {};
    // With no stem text the fallback is a numbered title; question id 42 gives the prefix followed
    // by 42.
    const QString stem =
        stemOf(m_item.question).value_or(QStringLiteral("题目 #") + QString::number(*m_item.questionId));
    return {{QStringLiteral("questionId"), QString::number(*m_item.questionId)},
            {QStringLiteral("stemText"), stem},
            {QStringLiteral("options"), optionsOf(m_item.question ? m_item.question->options : std::nullopt)},
            {QStringLiteral("source"), QStringLiteral("review")}};
}

QVariantMap WrongItemDetailViewModel::variantProperties(int row) const {
    // A row outside the model gives an empty map instead of reading past the list.
    if (row < 0 || row >= m_rows->rowCount())
        return {};
    return m_rows->at(row).question.practiceProperties(QStringLiteral("practice"));
}

void WrongItemDetailViewModel::appear() {
    // The fetch needs a session, so without one nothing loads and the variant state stays as it
    // was.
    if (!session())
        return;
    auto task = runLoad(renewAppearance(), m_item.wrongItemId);
}

void WrongItemDetailViewModel::disappear() {
    dropAppearance(); // a load on its way is dropped: it writes nothing
}

QCoro::Task<void> WrongItemDetailViewModel::runLoad(Appearance appearance, qint64 wrongItemId) {
    const bool loaded = co_await awaitLoad(
        appearance, m_fetch(wrongItemId, *session()),
        [this](VariantsResponse variants) { setVariants(std::move(variants)); }, lcPractice,
        "variants not loaded:", FailurePlace::Alert);
    // A failed load leaves the page with no variants to practise, marked as too few.
    if (!loaded && appearance.current())
        setVariants({wrongItemId, {}, true});
}

void WrongItemDetailViewModel::setVariants(VariantsResponse variants) {
    QList<VariantRow> rows;
    // The rows are built before the response is moved into m_variants, while variants is still
    // intact.
    for (const VariantQuestion &question : variants.items)
        rows.append({question});
    m_variants = std::move(variants);
    // The rows are replaced in one call; variantsChanged then makes variantsLoaded and noVariants
    // read the new response.
    m_rows->replaceAll(std::move(rows));
    Q_EMIT variantsChanged();
}
