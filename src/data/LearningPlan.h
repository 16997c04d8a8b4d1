#pragma once

#include "ApiClient.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class AppSession;
class JsonReader;

// The server's summary of the learner's current learning path: what the question-and-answer tab's plan card
// shows, and which path is under way when this machine no longer remembers one. Only ever decoded.
struct LearningPlanSummary {
    // The lesson under way.
    struct Current {
        qint64 order = 0;
        std::optional<QString> kpName;
        std::optional<QString> state;

        static Current fromJson(const JsonReader &json);
    };

    qint64 pathId = 0;
    std::optional<QString> goal;
    qint64 total = 0;
    qint64 completed = 0;
    qint64 unlockedOrder = 0;
    std::optional<Current> current;

    // Reads the wire's snake_case keys as they stand ("path_id", "kp_name"): an answer written with the
    // model's camelCase names is not this service's answer and does not decode. Other keys are ignored.
    static LearningPlanSummary fromJson(const JsonReader &json);
};

// The learner's plan on the API base. A stateless value.
class LearningPlanClient {
public:
    // Keys as they stand.
    static ApiClient::Rules rules() { return ApiClient::Rules::signedIn().withKeys(JsonKeys::AsIs); }
    // The path of the summary.
    static inline const QString planPath = QStringLiteral("/api/v1/me/learning-plan");

    // Loads the summary with the session's API base and token, through its signed-in sender (which renews an
    // expired token once). Nothing means the learner has no plan: status 204 (its body unread) or an answer
    // that is not HTTP. A failed status throws ApiError::http(status, "读取学习计划失败（<status>）") without
    // reading the error body; a body that does not decode throws ApiError::decoding().
    QCoro::Task<std::optional<LearningPlanSummary>> load(AppSession &session) const;

    // The id of the learner's current path: the one the session remembers or, when a signed-in session
    // remembers none (signing out forgets it, and another machine never knew it), the one the service's plan
    // names, which the session then remembers. Without this a learner who signs in again would meet the
    // chapter picker and start their path over while the service still holds their progress. Nothing when
    // signed out or when the service names no path (as `load()` says). When asking fails, the failure of
    // `load()` is thrown: the caller says so, never "no plan". A path remembered while the question was out
    // wins over the answer and over its failure; an answer for a learner no longer signed in is nothing.
    QCoro::Task<std::optional<qint64>> currentPathId(QPointer<AppSession> session) const;
};
