/*
 * Decodes the catalogue answers through JsonReader. Each item's fromJson fills a default-built
 * struct key by key. Each list's fromJson reads its "items" array through that item's fromJson and
 * keeps at most the list's maxRows rows.
 */
#include "CatalogueModels.h"

ChapterItem ChapterItem::fromJson(const JsonReader &json) {
    ChapterItem chapter;
    chapter.code = json.string(QStringLiteral("code"));
    chapter.subject = json.string(QStringLiteral("subject"));
    chapter.stage = json.string(QStringLiteral("stage"));
    chapter.grade = json.int64(QStringLiteral("grade"));
    chapter.name = json.string(QStringLiteral("name"));
    return chapter;
}

// ChapterList has a single member, so the braces build `items` straight from the list the reader
// returns.
ChapterList ChapterList::fromJson(const JsonReader &json) {
    return {json.list(QStringLiteral("items"), &ChapterItem::fromJson, maxRows)};
}

KnowledgePointItem KnowledgePointItem::fromJson(const JsonReader &json) {
    // Braced in field order, code first and name second; reordering the struct's fields would
    // silently swap the two values.
    return {json.string(QStringLiteral("code")), json.string(QStringLiteral("name"))};
}

KnowledgePointList KnowledgePointList::fromJson(const JsonReader &json) {
    return {json.list(QStringLiteral("items"), &KnowledgePointItem::fromJson, maxRows)};
}

TopicCandidate TopicCandidate::fromJson(const JsonReader &json) {
    TopicCandidate candidate;
    candidate.chapterCode = json.string(QStringLiteral("chapterCode"));
    candidate.chapterName = json.string(QStringLiteral("chapterName"));
    // Codes and names are two separate arrays, each read as it comes, so their lengths can differ.
    candidate.kpCodes = json.stringList(QStringLiteral("kpCodes"));
    candidate.kpNames = json.stringList(QStringLiteral("kpNames"));
    candidate.lessons = json.int64(QStringLiteral("lessons"));
    candidate.estimatedMinutes = json.int64(QStringLiteral("estimatedMinutes"));
    return candidate;
}

TopicResolution TopicResolution::fromJson(const JsonReader &json) {
    TopicResolution resolution;
    resolution.status = json.string(QStringLiteral("status"));
    resolution.message = json.string(QStringLiteral("message"));
    // This is the one list in this file read with no row cap, so every candidate the server sends
    // is kept.
    resolution.candidates = json.list(QStringLiteral("candidates"), &TopicCandidate::fromJson);
    return resolution;
}

QuestionRequestResult QuestionRequestResult::fromJson(const JsonReader &json) {
    QuestionRequestResult result;
    result.requestId = json.int64(QStringLiteral("requestId"));
    result.state = json.string(QStringLiteral("state"));
    result.merged = json.boolean(QStringLiteral("merged"));
    result.message = json.string(QStringLiteral("message"));
    return result;
}

PracticeQuestionList PracticeQuestionList::fromJson(const JsonReader &json) {
    // Each row is decoded by VariantQuestion's own fromJson.
    return {json.list(QStringLiteral("items"), &VariantQuestion::fromJson, maxRows)};
}
