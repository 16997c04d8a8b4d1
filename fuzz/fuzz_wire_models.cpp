/*
 * Feeds arbitrary bytes to one of the app's wire-model readers, so that any input either decodes
 * or ends in one of the two caught error types. Each entry of a table of function pointers takes
 * the body and a key style. Most entries forward both to the shared ApiClient::decode; the lambdas
 * adapt the inbox list, robot catalogue and raw JSON readers to the same signature.
 */
#include "FuzzTarget.h"

#include "ApiClient.h"
#include "ApiError.h"
#include "AuthAPIClient.h"
#include "CatalogueModels.h"
#include "CompanionMemories.h"
#include "CompanionSettings.h"
#include "InboxMessage.h"
#include "JsonReader.h"
#include "LearningModels.h"
#include "LearningPlan.h"
#include "MembershipModels.h"
#include "OnboardingModels.h"
#include "QuestionModels.h"
#include "RobotCatalog.h"
#include "StudyLimits.h"
#include "StudyReport.h"

#include <QByteArray>

// The strict reader and the wire models built on it. The first byte picks the model (its low bits) and the
// key style (its top bit: snake case on the wire or as is); the rest is the body.
namespace {

// The decoded model is dropped: a run only has to return or throw a caught error.
template <typename Model>
void decode(const QByteArray &body, JsonKeys keys) {
    (void)ApiClient::decode<Model>(body, keys);
}

using Decoder = void (*)(const QByteArray &, JsonKeys);

// Adding, removing or moving an entry changes which selector bytes reach every model, because the
// index is taken modulo the entry count.
const Decoder decoders[] = {
    &decode<LoginResponse>,
    &decode<MeResponse>,
    &decode<ProfileResponse>,
    &decode<LearningPathView>,
    &decode<LearningItemDetail>,
    &decode<CompleteResult>,
    [](const QByteArray &body, JsonKeys) { (void)InboxMessage::listFromJson(body, 50); },
    &decode<EntitlementStatus>,
    &decode<MembershipItems<SkuItem>>,
    &decode<MembershipItems<OrderItem>>,
    &decode<PayStart>,
    &decode<StudyReport>,
    &decode<QuestionSnapshot>,
    &decode<VariantQuestion>,
    &decode<ChapterList>,
    &decode<KnowledgePointList>,
    &decode<TopicResolution>,
    &decode<PracticeQuestionList>,
    &decode<OnboardingOverview>,
    &decode<LearningProfile>,
    &decode<CompanionSettings>,
    &decode<LearningPlanSummary>,
    &decode<StudyLimits>,
    &decode<MemoryList>,
    &decode<ApiErrorBody>,
    [](const QByteArray &body, JsonKeys) { (void)RobotCatalog::decode(body); },
    [](const QByteArray &body, JsonKeys keys) { (void)JsonReader::parse(body, keys); },
    [](const QByteArray &body, JsonKeys) { (void)JsonReader::parseArray(body); },
};
// The count is taken from the array itself, so a new entry needs no other change.
constexpr size_t decoderCount = sizeof(decoders) / sizeof(decoders[0]);

} // namespace

int qvlFuzz(const uint8_t *data, size_t size) {
    // Empty input has no selector byte, so it is skipped rather than read past its end.
    if (size == 0)
        return 0;
    // With the 28 entries, a first byte of 0x9E has low bits 30, and 30 % 28 = 2 selects
    // ProfileResponse; its set top bit picks AsIs.
    const Decoder decoder = decoders[(data[0] & 0x7f) % decoderCount];
    const JsonKeys keys = (data[0] & 0x80) ? JsonKeys::AsIs : JsonKeys::FromSnakeCase;
    // The body starts after the selector byte; input of one byte gives an empty body.
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // Any other exception escapes the target.
    try {
        decoder(body, keys);
    } catch (const JsonDecodeError &) {
    } catch (const UserFacingError &) {
    }
    return 0;
}
