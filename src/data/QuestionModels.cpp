/*
 * Decodes stored and practice questions and turns their options into the variant maps the practice
 * page takes. QuestionSnapshot and VariantQuestion share the Stem and Option decoders. Every field
 * but a variant's questionId is optional, so a missing stem or option list stays empty rather than
 * failing the question.
 */
#include "QuestionModels.h"

QuestionSnapshot::Stem QuestionSnapshot::Stem::fromJson(const JsonReader &json) {
    return {json.optString(QStringLiteral("text"))};
}

QuestionSnapshot::Option QuestionSnapshot::Option::fromJson(const JsonReader &json) {
    return {json.optString(QStringLiteral("label")), json.optString(QStringLiteral("text"))};
}

QuestionSnapshot QuestionSnapshot::fromJson(const JsonReader &json) {
    QuestionSnapshot question;
    question.qtype = json.optString(QStringLiteral("qtype"));
    // The stem is decoded only when optObject yields a reader; otherwise question.stem stays
    // empty.
    if (const auto stem = json.optObject(QStringLiteral("stem")))
        question.stem = Stem::fromJson(*stem);
    question.options = json.optList(QStringLiteral("options"), &Option::fromJson);
    return question;
}

VariantQuestion VariantQuestion::fromJson(const JsonReader &json) {
    VariantQuestion question;
    question.questionId = json.int64(QStringLiteral("questionId"));
    question.qtype = json.optString(QStringLiteral("qtype"));
    if (const auto stem = json.optObject(QStringLiteral("stem")))
        question.stem = QuestionSnapshot::Stem::fromJson(*stem);
    question.options = json.optList(QStringLiteral("options"), &QuestionSnapshot::Option::fromJson);
    return question;
}

QVariantList QuestionSnapshot::optionList(const QList<Option> &options) {
    QVariantList list;
    for (const Option &option : options) {
        // Each flag sits beside its text so the page can tell an absent value from an empty one.
        // For example {label: none, text: "3"} becomes {hasLabel: false, label: "", hasText: true,
        // text: "3"}.
        list.append(QVariantMap{{QStringLiteral("hasLabel"), option.label.has_value()},
                                {QStringLiteral("label"), option.label.value_or(QString())},
                                {QStringLiteral("hasText"), option.text.has_value()},
                                {QStringLiteral("text"), option.text.value_or(QString())}});
    }
    return list;
}

QString VariantQuestion::stemText() const {
    // Falls back when either the stem or its text is missing, so a variant with id 42 and no stem
    // shows "题目 #42".
    if (stem && stem->text)
        return *stem->text;
    return QStringLiteral("题目 #") + QString::number(questionId);
}

QVariantMap VariantQuestion::practiceProperties(const QString &source) const {
    // The id goes out as text, and a missing option list goes out as an empty list.
    return {{QStringLiteral("questionId"), QString::number(questionId)},
            {QStringLiteral("stemText"), stemText()},
            {QStringLiteral("options"),
             QuestionSnapshot::optionList(options.value_or(QList<QuestionSnapshot::Option>()))},
            {QStringLiteral("source"), source}};
}
