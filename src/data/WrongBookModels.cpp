/*
 * Decodes the practice and wrong-book answers. Each model's fromJson reads its own keys and hands
 * nested objects to the decoder of the nested model. So WrongItem decodes both the list rows and
 * the entry inside a graded answer, and VariantQuestion decodes both the variants and the photo
 * match's question. Two helpers turn absent parts into none: optStrings for string lists and
 * optModel for nested objects.
 */
#include "WrongBookModels.h"

namespace {

// Tests for the key before reading it. With "tags" absent the result is none, while "tags": []
// gives an empty list, so the two cases stay apart.
std::optional<QStringList> optStrings(const JsonReader &json, const QString &field) {
    return json.has(field) ? std::optional(json.stringList(field)) : std::nullopt;
}

template <typename Model>
std::optional<Model> optModel(const JsonReader &json, const QString &field) {
    // A present object is decoded by Model::fromJson, and a failure there fails the caller too.
    // When optObject gives none, the field stays none.
    if (const auto object = json.optObject(field))
        return Model::fromJson(*object);
    return std::nullopt;
}

} // namespace

// This is aggregate initialisation, so the values land in declaration order. Reordering the three
// QString fields in the header would shift the texts into the wrong fields without any error.
ErrorLayers ErrorLayers::fromJson(const JsonReader &json) {
    return {json.optString(QStringLiteral("knowledge")), json.optString(QStringLiteral("method")),
            json.optString(QStringLiteral("misconception")), optStrings(json, QStringLiteral("tags")),
            json.optBoolean(QStringLiteral("correctedByUser"))};
}

WrongItem WrongItem::fromJson(const JsonReader &json) {
    WrongItem item;
    item.wrongItemId = json.int64(QStringLiteral("wrongItemId"));
    // Only `wrongItemId` is required here; the question id and the nested question can both be
    // absent.
    item.questionId = json.optInt64(QStringLiteral("questionId"));
    item.kpCode = json.string(QStringLiteral("kpCode"));
    item.kpName = json.string(QStringLiteral("kpName"));
    item.state = json.string(QStringLiteral("state"));
    item.correctStreak = json.int64(QStringLiteral("correctStreak"));
    item.nextReviewAt = json.optString(QStringLiteral("nextReviewAt"));
    item.due = json.boolean(QStringLiteral("due"));
    item.errorLayers = optModel<ErrorLayers>(json, QStringLiteral("errorLayers"));
    item.question = optModel<QuestionSnapshot>(json, QStringLiteral("question"));
    item.source = json.optString(QStringLiteral("source"));
    item.createdAt = json.optString(QStringLiteral("createdAt"));
    return item;
}

WrongBookList WrongBookList::fromJson(const JsonReader &json) {
    // Rows past 1000 are dropped, so a list of 1200 entries decodes to its first 1000.
    return {json.list(QStringLiteral("items"), &WrongItem::fromJson, maxRows)};
}

VariantsResponse VariantsResponse::fromJson(const JsonReader &json) {
    // This is also positional: id, items, insufficient, in declaration order.
    return {json.int64(QStringLiteral("wrongItemId")),
            json.list(QStringLiteral("items"), &VariantQuestion::fromJson, maxRows),
            json.boolean(QStringLiteral("insufficient"))};
}

AnswerResultResponse::CorrectAnswer AnswerResultResponse::CorrectAnswer::fromJson(const JsonReader &json) {
    return {json.optString(QStringLiteral("value"))};
}

AnswerResultResponse::Solution AnswerResultResponse::Solution::fromJson(const JsonReader &json) {
    return {optStrings(json, QStringLiteral("steps"))};
}

AnswerResultResponse AnswerResultResponse::fromJson(const JsonReader &json) {
    AnswerResultResponse result;
    result.questionId = json.int64(QStringLiteral("questionId"));
    result.correct = json.boolean(QStringLiteral("correct"));
    result.correctAnswer = optModel<CorrectAnswer>(json, QStringLiteral("correctAnswer"));
    result.solution = optModel<Solution>(json, QStringLiteral("solution"));
    result.wrongItem = optModel<WrongItem>(json, QStringLiteral("wrongItem"));
    return result;
}

StemMatchResult StemMatchResult::fromJson(const JsonReader &json) {
    StemMatchResult result;
    result.matched = json.boolean(QStringLiteral("matched"));
    result.matchedBy = json.optString(QStringLiteral("matchedBy"));
    // The question is set only when the object is present. Nothing ties it to `matched`, so
    // matched can be true with no question, or false with one.
    if (const std::optional<JsonReader> question = json.optObject(QStringLiteral("question")))
        result.question = VariantQuestion::fromJson(*question);
    return result;
}
