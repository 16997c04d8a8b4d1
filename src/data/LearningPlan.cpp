#include "LearningPlan.h"

#include "ApiClient.h"
#include "ApiError.h"
#include "AppSession.h"
#include "DataLogging.h"
#include "ErrorText.h"
#include "JsonReader.h"

#include <exception>

namespace {

// Everything by value: the screen's session may be gone once the answer arrives.
QCoro::Task<std::optional<LearningPlanSummary>> planAnswered(QCoro::Task<HttpResponse> answer) {
    const HttpResponse response = co_await answer;
    co_return LearningPlanClient::fromResponse(response);
}

} // namespace

LearningPlanSummary::Current LearningPlanSummary::Current::fromJson(const JsonReader &json) {
    return {json.int64(QStringLiteral("order")), json.optString(QStringLiteral("kp_name")),
            json.optString(QStringLiteral("state"))};
}

LearningPlanSummary LearningPlanSummary::fromJson(const JsonReader &json) {
    LearningPlanSummary plan;
    plan.pathId = json.int64(QStringLiteral("path_id"));
    plan.goal = json.optString(QStringLiteral("goal"));
    plan.total = json.int64(QStringLiteral("total"));
    plan.completed = json.int64(QStringLiteral("completed"));
    plan.unlockedOrder = json.int64(QStringLiteral("unlocked_order"));
    if (const std::optional<JsonReader> current = json.optObject(QStringLiteral("current")))
        plan.current = Current::fromJson(*current);
    return plan;
}

std::optional<LearningPlanSummary> LearningPlanClient::fromResponse(const HttpResponse &response) {
    if (!response.isHttp() || response.status == 204)
        return std::nullopt;
    if (response.status < 200 || response.status > 299)
        throw ApiError::http(response.status,
                             QStringLiteral("读取学习计划失败（%1）").arg(QString::number(response.status)));
    return ApiClient::decode<LearningPlanSummary>(response.body, JsonKeys::AsIs);
}

QCoro::Task<std::optional<LearningPlanSummary>> LearningPlanClient::load(AppSession &session) const {
    const ApiClient client(session, rules());
    return planAnswered(client.data(client.request("GET", planPath)));
}

QCoro::Task<std::optional<qint64>> LearningPlanClient::currentPathId(QPointer<AppSession> session) const {
    if (!session)
        co_return std::nullopt;
    if (const std::optional<qint64> remembered = session->lastPathId())
        co_return remembered;
    if (!session->isLoggedIn())
        co_return std::nullopt;

    // The plan of this learner: an answer that arrives after a sign-out, or for another account signed in
    // meanwhile, is about nobody here.
    const std::optional<qint64> learner = session->userId();
    std::optional<LearningPlanSummary> plan;
    try {
        plan = co_await load(*session);
    } catch (...) {
        qCInfo(lcData) << "current path not asked of the service:"
                       << failureSummary(std::current_exception());
    }
    if (!session || !session->isLoggedIn() || session->userId() != learner)
        co_return std::nullopt;
    if (const std::optional<qint64> remembered = session->lastPathId())
        co_return remembered; // a path made meanwhile is the learner's newest choice
    if (!plan)
        co_return std::nullopt;
    session->setLastPathId(plan->pathId);
    co_return plan->pathId;
}
