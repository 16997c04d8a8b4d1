#include "LearningPlan.h"

#include "ApiClient.h"
#include "ApiError.h"
#include "AppSession.h"
#include "JsonReader.h"
#include "Settled.h"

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

QCoro::Task<std::optional<LearningPlanSummary>> LearningPlanClient::load(AppSession &session) const {
    const ApiClient client(session, rules());
    ApiClient::Check check = ApiClient::Check::withFixedText(QStringLiteral("读取学习计划失败（%1）"));
    check.noAnswerIsNothing = true;
    return client.send<std::optional<LearningPlanSummary>>(client.request("GET", planPath), check);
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
    Settled<std::optional<LearningPlanSummary>> loaded = co_await settle(load(*session));
    if (!session || !session->isLoggedIn() || session->userId() != learner)
        co_return std::nullopt;
    if (const std::optional<qint64> remembered = session->lastPathId())
        co_return remembered; // a path made meanwhile is the learner's newest choice
    // A plan that could not be read is not "no plan": answering nothing here would offer the chapter picker
    // and start over a path the service still holds.
    const std::optional<LearningPlanSummary> plan = std::move(loaded).take();
    if (!plan)
        co_return std::nullopt;
    session->setLastPathId(plan->pathId);
    co_return plan->pathId;
}
