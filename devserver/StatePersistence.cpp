// The state file of the stand-in: what a learner built up (accounts, sign-ins, paths and progress, question
// requests, wrong-question books and answers, companion settings, onboarding answers and learning profiles,
// inboxes, study limits and today's study time, the companion's memories, orders and memberships, settings
// preferences, events) as one JSON document, so that a restarted server still knows the tokens an app kept.
// Test controls (injected failures and delays, request counts, a replaced home layout) are not part of it.
//
// Times are kept on the monotonic clock in memory; the file holds them as wall-clock milliseconds since
// the epoch, which is what still means something after a restart.
#include "ServerState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace devserver {

namespace {

using namespace std::chrono;

// Read and write for the owning user only. readStateFile narrows an existing file to this mode,
// and persistLocked gives it to every new file.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Moves a point on the in-memory Clock onto the wall clock by keeping its distance from "now". For
// example, a token that expires 30 minutes after Clock::now() is written as system_clock::now()
// plus 30 minutes, in milliseconds since the epoch. A point already passed comes out as a wall
// time in the past. The two now() calls are made one after the other, so the result can be off by
// the time between them.
qint64 toWallMs(Clock::time_point at) {
    const auto wall = system_clock::now() + duration_cast<system_clock::duration>(at - Clock::now());
    return duration_cast<milliseconds>(wall.time_since_epoch()).count();
}

// The inverse of toWallMs: the distance between the saved wall time and system_clock::now() is
// added to Clock::now(). A time 10 minutes ahead at load comes back 10 minutes ahead, and a time
// that passed while the server was down comes back in the past. A missing key reads as 0, the
// epoch itself, so the point lies far in the past.
Clock::time_point fromWallMs(qint64 ms) {
    const auto wall = system_clock::time_point(milliseconds(ms));
    return Clock::now() + duration_cast<Clock::duration>(wall - system_clock::now());
}

// Converts a std::string field into a QString for a JSON value or key. The bytes are read as
// UTF-8.
QString text(const std::string &value) {
    return QString::fromStdString(value);
}

// A value that is not a JSON string, including a missing key, yields an empty std::string.
std::string stdText(const QJsonValue &value) {
    return value.toString().toStdString();
}

// Reads an integer field. QJsonValue::toInteger gives 0 for a missing key, a non-number or a
// number with a fraction. The next-id counters and the times below depend on that 0.
qint64 number(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toInteger();
}

} // namespace

// Builds the whole persisted document from the in-memory state. Both callers here, readStateFile
// and persistLocked, hold mutex while it runs. Every optional field is written only when set, and
// loadLocked tests for it with contains(). A saved document reloads into the same optionals, so
// leave a key out rather than writing null. The output is compared byte for byte with
// lastSavedState, so the same state must always produce the same bytes.
QJsonObject ServerState::saveLocked() const {
    QJsonArray userList;
    for (const auto &[id, user] : users) {
        // The birth month is left out while it is unset, so the account still reads as waiting for
        // it after a restart.
        QJsonObject entry{{"id", qint64(id)}, {"phone", text(user.phone)}, {"status", text(user.status)}};
        if (user.birthYearMonth)
            entry.insert("birth_year_month", text(*user.birthYearMonth));
        userList.append(entry);
    }
    // Access tokens are keyed by the token text itself. Their expiry is moved from Clock to
    // wall-clock milliseconds.
    QJsonObject access;
    for (const auto &[token, record] : accessTokens)
        access.insert(text(token), QJsonObject{{"user_id", qint64(record.userId)},
                                               {"session_id", qint64(record.sessionId)},
                                               {"expires_at_ms", toWallMs(record.expiresAt)}});
    // Refresh tokens have the same shape plus the device they were issued to.
    QJsonObject refresh;
    for (const auto &[token, record] : refreshTokens)
        refresh.insert(text(token), QJsonObject{{"user_id", qint64(record.userId)},
                                                {"session_id", qint64(record.sessionId)},
                                                {"device_id", text(record.deviceId)},
                                                {"expires_at_ms", toWallMs(record.expiresAt)}});
    // The last code sending time for each phone, kept so the sending interval still holds across a
    // restart.
    QJsonObject codes;
    for (const auto &[phone, at] : lastCodeSentAt)
        codes.insert(text(phone), toWallMs(at));

    // Each path is written with its items in stored order. loadLocked appends them back in that
    // same order.
    QJsonArray paths;
    for (const auto &[id, path] : learning.paths) {
        QJsonArray items;
        for (const LearningItemRecord &item : path.items) {
            QJsonObject entry{{"item_id", qint64(item.itemId)},
                              {"list_order", qint64(item.listOrder)},
                              {"kp_code", item.kpCode},
                              {"completed", item.completed}};
            // completedAtMs is already a millisecond number and is written as it is. readyAt is a
            // Clock point and goes through toWallMs.
            if (item.completedAtMs)
                entry.insert("completed_at_ms", qint64(*item.completedAtMs));
            // Only a lesson still being prepared has a moment that matters.
            if (item.readyAt > Clock::now())
                entry.insert("ready_at_ms", toWallMs(item.readyAt));
            // An item whose readyAt has passed is written without ready_at_ms. On load it keeps
            // LearningItemRecord's default readyAt.
            items.append(entry);
        }
        // The path's unlock position and prefetch count are written as plain numbers beside its
        // goal and chapter.
        paths.append(QJsonObject{{"path_id", qint64(path.pathId)},
                                 {"user_id", qint64(path.userId)},
                                 {"goal_type", path.goalType},
                                 {"goal", path.goal},
                                 {"chapter_code", path.chapterCode},
                                 {"unlocked_order", qint64(path.unlockedOrder)},
                                 {"prefetch", qint64(path.prefetch)},
                                 {"items", items}});
    }
    // delivered is always written, so the loader's default of true applies only to entries that
    // lack the key.
    QJsonArray requests;
    for (const QuestionRequestRecord &request : learning.questionRequests) {
        QJsonObject entry{{"request_id", qint64(request.requestId)},
                          {"user_id", qint64(request.userId)},
                          {"kp", request.kp},
                          {"difficulty", qint64(request.difficulty)},
                          {"delivered", request.delivered}};
        if (request.qtype)
            entry.insert("qtype", *request.qtype);
        requests.append(entry);
    }
    // The times of a wrong item are millisecond numbers already, so none goes through toWallMs.
    // The optional next time stays absent when unset.
    QJsonArray wrongItems;
    for (const auto &[id, item] : learning.wrongItems) {
        QJsonObject entry{{"wrong_item_id", qint64(item.wrongItemId)},    {"user_id", qint64(item.userId)},
                          {"question_id", qint64(item.questionId)},       {"state", item.state},
                          {"correct_streak", qint64(item.correctStreak)}, {"source", item.source},
                          {"created_at_ms", qint64(item.createdAtMs)}};
        if (item.nextReviewAtMs)
            entry.insert("next_review_at_ms", qint64(*item.nextReviewAtMs));
        wrongItems.append(entry);
    }
    // Each answer becomes four fields. loadLocked rebuilds the record from them in the order user,
    // question, correct, time.
    QJsonArray answers;
    for (const PracticeAnswerRecord &answer : learning.answers)
        answers.append(QJsonObject{{"user_id", qint64(answer.userId)},
                                   {"question_id", qint64(answer.questionId)},
                                   {"correct", answer.correct},
                                   {"answered_at_ms", qint64(answer.answeredAtMs)}});
    // An entry holds only user_id when none of persona, name or reminder is set. Such an entry
    // still comes back on load with all three unset.
    QJsonArray companionSettings;
    for (const auto &[userId, settings] : companion.settings) {
        QJsonObject entry{{"user_id", qint64(userId)}};
        if (settings.persona)
            entry.insert("persona", *settings.persona);
        if (settings.name)
            entry.insert("name", *settings.name);
        if (settings.reminder)
            entry.insert("reminder", *settings.reminder);
        companionSettings.append(entry);
    }
    // sizes is copied key by key into a JSON object. loadLocked reads each value back as text.
    QJsonArray homeLayoutList;
    for (const auto &[userId, layout] : homeLayouts) {
        QJsonObject sizes;
        for (auto it = layout.sizes.begin(); it != layout.sizes.end(); ++it)
            sizes.insert(it.key(), it.value());
        homeLayoutList.append(QJsonObject{{"user_id", qint64(userId)},
                                          {"revision", qint64(layout.revision)},
                                          {"order", QJsonArray::fromStringList(layout.order)},
                                          {"hidden", QJsonArray::fromStringList(layout.hidden)},
                                          {"sizes", sizes}});
    }
    // Only steps that have a status are written. A step with a status but no stored answers gets
    // an empty answers object. Answers stored under a step with no status entry are not written.
    QJsonArray questionnaires;
    for (const auto &[userId, record] : onboarding.questionnaires) {
        QJsonObject steps;
        for (const auto &[step, status] : record.status) {
            const auto answers = record.answers.find(step);
            steps.insert(step, QJsonObject{{"status", status},
                                           {"answers", answers == record.answers.end() ? QJsonObject()
                                                                                       : answers->second}});
        }
        questionnaires.append(QJsonObject{{"user_id", qint64(userId)}, {"steps", steps}});
    }
    // role, grade, edition and daily minutes are always written. The four text fields go through
    // the lambda and are written only when set.
    QJsonArray profiles;
    for (const auto &[userId, profile] : onboarding.profiles) {
        QJsonObject entry{{"user_id", qint64(userId)},
                          {"role", profile.role},
                          {"grade", qint64(profile.grade)},
                          {"edition", profile.edition},
                          {"daily_minutes", qint64(profile.dailyMinutes)}};
        const auto optional = [&entry](const char *key, const std::optional<QString> &value) {
            if (value)
                entry.insert(QLatin1String(key), *value);
        };
        optional("nickname", profile.nickname);
        optional("province", profile.province);
        optional("city", profile.city);
        optional("school", profile.school);
        profiles.append(entry);
    }
    // seeded is kept for each inbox, so a reloaded inbox keeps the value it had before the
    // restart. Message references are written only when present.
    QJsonArray inboxes;
    for (const auto &[userId, record] : inbox.byUser) {
        QJsonArray messages;
        for (const InboxMessageRecord &message : record.messages) {
            QJsonObject entry{{"id", qint64(message.id)},
                              {"kind", message.kind},
                              {"title", message.title},
                              {"body", message.body},
                              {"created_at_ms", qint64(message.createdAtMs)},
                              {"read", message.read}};
            if (message.refType)
                entry.insert("ref_type", *message.refType);
            if (message.refId)
                entry.insert("ref_id", qint64(*message.refId));
            messages.append(entry);
        }
        inboxes.append(
            QJsonObject{{"user_id", qint64(userId)}, {"seeded", record.seeded}, {"messages", messages}});
    }
    // Blocked periods keep their start and end texts as given, in list order.
    QJsonArray studyLimits;
    for (const auto &[userId, record] : usage.limits) {
        QJsonArray periods;
        for (const StudyPeriodRecord &period : record.blockedPeriods)
            periods.append(QJsonObject{{"start", period.start}, {"end", period.end}});
        studyLimits.append(QJsonObject{{"user_id", qint64(userId)},
                                       {"daily_minutes", qint64(record.dailyMinutes)},
                                       {"blocked_periods", periods}});
    }
    // The day is written as an ISO date text. An invalid QDate writes an empty text, which reads
    // back as an invalid date.
    QJsonArray usageCounters;
    for (const auto &[userId, counter] : usage.counters)
        usageCounters.append(QJsonObject{{"user_id", qint64(userId)},
                                         {"day", counter.day.toString(Qt::ISODate)},
                                         {"seconds", qint64(counter.seconds)}});
    // Memory ids are texts, not numbers. loadLocked reads them with toString.
    QJsonArray memoryBooks;
    for (const auto &[userId, book] : memories.byUser) {
        QJsonArray entries;
        for (const MemoryRecord &memory : book.entries)
            entries.append(QJsonObject{{"id", memory.id},
                                       {"kind", memory.kind},
                                       {"text", memory.text},
                                       {"created_at_ms", qint64(memory.createdAtMs)}});
        memoryBooks.append(
            QJsonObject{{"user_id", qint64(userId)}, {"seeded", book.seeded}, {"entries", entries}});
    }
    // The seven always-present order fields come first. Each optional payment or membership field
    // is added only when set.
    QJsonArray orders;
    for (const CommerceOrderRecord &order : commerce.orders) {
        QJsonObject entry{{"order_no", order.orderNo}, {"user_id", qint64(order.userId)},
                          {"sku_id", order.skuId},     {"idempotency_key", order.idempotencyKey},
                          {"channel", order.channel},  {"platform", order.platform},
                          {"state", order.state},      {"created_at_ms", qint64(order.createdAtMs)}};
        if (order.closeReason)
            entry.insert("close_reason", *order.closeReason);
        if (order.paidAtMs)
            entry.insert("paid_at_ms", qint64(*order.paidAtMs));
        if (order.membershipEndsAtMs)
            entry.insert("membership_ends_at_ms", qint64(*order.membershipEndsAtMs));
        if (order.appAccountToken)
            entry.insert("app_account_token", *order.appAccountToken);
        if (order.transactionId)
            entry.insert("transaction_id", *order.transactionId);
        orders.append(entry);
    }
    // A membership's expiry is a millisecond number already and is not converted.
    QJsonArray memberships;
    for (const auto &[userId, membership] : commerce.memberships)
        memberships.append(QJsonObject{{"user_id", qint64(userId)},
                                       {"tier", membership.tier},
                                       {"expires_at_ms", qint64(membership.expiresAtMs)}});
    // Preferences are written per learner as one object of booleans. A learner present in the map
    // with no keys is still written, as an empty object.
    QJsonArray settingsPrefs;
    for (const auto &[userId, prefs] : settings.prefsByUser) {
        QJsonObject values;
        for (const auto &[key, value] : prefs)
            values.insert(key, value);
        settingsPrefs.append(QJsonObject{{"user_id", qint64(userId)}, {"prefs", values}});
    }
    // Events are copied as the objects received. Their ids go out as an array of texts.
    QJsonArray events;
    for (const QJsonObject &event : receivedEvents)
        events.append(event);
    QJsonArray eventIds;
    for (const std::string &id : receivedEventIds)
        eventIds.append(text(id));

    // readStateFile refuses any version other than 1. The next_* counters are saved so that ids
    // handed out before a restart are not handed out again.
    return QJsonObject{{"version", 1},
                       {"users", userList},
                       {"access_tokens", access},
                       {"refresh_tokens", refresh},
                       {"last_code_sent_at_ms", codes},
                       {"next_user_id", qint64(nextUserId)},
                       {"next_session_id", qint64(nextSessionId)},
                       {"paths", paths},
                       {"question_requests", requests},
                       {"next_path_id", qint64(learning.nextPathId)},
                       {"next_item_id", qint64(learning.nextItemId)},
                       {"next_request_id", qint64(learning.nextRequestId)},
                       {"wrong_items", wrongItems},
                       {"next_wrong_item_id", qint64(learning.nextWrongItemId)},
                       {"practice_answers", answers},
                       {"companion_settings", companionSettings},
                       {"home_layouts", homeLayoutList},
                       {"onboarding", questionnaires},
                       {"learning_profiles", profiles},
                       {"inboxes", inboxes},
                       {"next_inbox_message_id", qint64(inbox.nextMessageId)},
                       {"study_limits", studyLimits},
                       {"usage_counters", usageCounters},
                       {"memories", memoryBooks},
                       {"next_memory_id", qint64(memories.nextId)},
                       {"orders", orders},
                       {"memberships", memberships},
                       {"next_order_sequence", qint64(commerce.nextOrderSequence)},
                       {"settings_prefs", settingsPrefs},
                       {"events", events},
                       {"event_ids", eventIds}};
}

// Replaces the state with a saved document, with mutex held by the caller. Each collection is
// cleared and then filled, so a missing section leaves that collection empty. A value of the wrong
// type reads as 0, false or empty text. Each next-id counter takes the larger of its current and
// saved values, so it never moves back, and a missing counter (read as 0) keeps the current one.
void ServerState::loadLocked(const QJsonObject &saved) {
    // The phone index is rebuilt only from the users listed. If two saved users share a phone, the
    // later one wins the index.
    userIdByPhone.clear();
    users.clear();
    for (const QJsonValue &value : saved.value("users").toArray()) {
        const QJsonObject entry = value.toObject();
        UserRecord user;
        user.id = number(entry, "id");
        user.phone = stdText(entry.value("phone"));
        user.status = stdText(entry.value("status"));
        if (entry.contains("birth_year_month"))
            user.birthYearMonth = stdText(entry.value("birth_year_month"));
        // The index entry and the user record are filled together, so every indexed phone has a
        // user.
        userIdByPhone[user.phone] = user.id;
        users[user.id] = user;
    }
    // Tokens come back with the same wall-clock expiry they were saved with. One that expired
    // while the server was down comes back already past its expiry.
    accessTokens.clear();
    const QJsonObject access = saved.value("access_tokens").toObject();
    for (auto it = access.begin(); it != access.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        accessTokens[it.key().toStdString()] = {number(entry, "user_id"), number(entry, "session_id"),
                                                fromWallMs(number(entry, "expires_at_ms"))};
    }
    // The device id is restored along with the refresh token. A missing one reads as an empty
    // text.
    refreshTokens.clear();
    const QJsonObject refresh = saved.value("refresh_tokens").toObject();
    for (auto it = refresh.begin(); it != refresh.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        refreshTokens[it.key().toStdString()] = {number(entry, "user_id"), number(entry, "session_id"),
                                                 stdText(entry.value("device_id")),
                                                 fromWallMs(number(entry, "expires_at_ms"))};
    }
    // A saved code time that has passed comes back in the past, the same as on the wall clock.
    lastCodeSentAt.clear();
    const QJsonObject codes = saved.value("last_code_sent_at_ms").toObject();
    for (auto it = codes.begin(); it != codes.end(); ++it)
        lastCodeSentAt[it.key().toStdString()] = fromWallMs(it.value().toInteger());
    // Files of earlier runs may name a status for new accounts: that was a test control and is not taken up,
    // so that an account made after a restart still waits for its birth month.
    nextUserId = std::max<std::int64_t>(nextUserId, number(saved, "next_user_id"));
    // Kept at least at the saved value, so a session id in a restored token is not handed out
    // again.
    nextSessionId = std::max<std::int64_t>(nextSessionId, number(saved, "next_session_id"));

    // A path whose id repeats in the file replaces the earlier one, since paths are keyed by
    // pathId.
    learning.paths.clear();
    for (const QJsonValue &value : saved.value("paths").toArray()) {
        const QJsonObject entry = value.toObject();
        LearningPathRecord path;
        path.pathId = number(entry, "path_id");
        path.userId = number(entry, "user_id");
        path.goalType = entry.value("goal_type").toString();
        path.goal = entry.value("goal").toString();
        path.chapterCode = entry.value("chapter_code").toString();
        path.unlockedOrder = number(entry, "unlocked_order");
        path.prefetch = number(entry, "prefetch");
        for (const QJsonValue &itemValue : entry.value("items").toArray()) {
            const QJsonObject itemEntry = itemValue.toObject();
            LearningItemRecord item;
            item.itemId = number(itemEntry, "item_id");
            item.listOrder = number(itemEntry, "list_order");
            item.kpCode = itemEntry.value("kp_code").toString();
            item.completed = itemEntry.value("completed").toBool();
            if (itemEntry.contains("completed_at_ms"))
                item.completedAtMs = number(itemEntry, "completed_at_ms");
            // Only lessons still being prepared were saved with ready_at_ms; see saveLocked.
            if (itemEntry.contains("ready_at_ms"))
                item.readyAt = fromWallMs(number(itemEntry, "ready_at_ms"));
            path.items.push_back(item);
        }
        learning.paths[path.pathId] = std::move(path);
    }
    learning.questionRequests.clear();
    for (const QJsonValue &value : saved.value("question_requests").toArray()) {
        const QJsonObject entry = value.toObject();
        QuestionRequestRecord request;
        request.requestId = number(entry, "request_id");
        request.userId = number(entry, "user_id");
        request.kp = entry.value("kp").toString();
        request.difficulty = number(entry, "difficulty");
        if (entry.contains("qtype"))
            request.qtype = entry.value("qtype").toString();
        // Requests of a file from before sets were delivered stay quiet rather than all arriving at once.
        request.delivered = entry.value("delivered").toBool(true);
        // Requests keep the file's order.
        learning.questionRequests.push_back(request);
    }
    // The three learning counters follow the same max rule as the account counters.
    learning.nextPathId = std::max<std::int64_t>(learning.nextPathId, number(saved, "next_path_id"));
    learning.nextItemId = std::max<std::int64_t>(learning.nextItemId, number(saved, "next_item_id"));
    learning.nextRequestId = std::max<std::int64_t>(learning.nextRequestId, number(saved, "next_request_id"));

    // Wrong items are keyed by their id; a repeated id keeps the later entry.
    learning.wrongItems.clear();
    for (const QJsonValue &value : saved.value("wrong_items").toArray()) {
        const QJsonObject entry = value.toObject();
        WrongItemRecord item;
        item.wrongItemId = number(entry, "wrong_item_id");
        item.userId = number(entry, "user_id");
        item.questionId = number(entry, "question_id");
        item.state = entry.value("state").toString();
        item.correctStreak = number(entry, "correct_streak");
        if (entry.contains("next_review_at_ms"))
            item.nextReviewAtMs = number(entry, "next_review_at_ms");
        item.source = entry.value("source").toString();
        item.createdAtMs = number(entry, "created_at_ms");
        learning.wrongItems[item.wrongItemId] = item;
    }
    // Kept at least at the saved value so new wrong items do not reuse a saved id.
    learning.nextWrongItemId =
        std::max<std::int64_t>(learning.nextWrongItemId, number(saved, "next_wrong_item_id"));

    // Aggregate order: user, question, correct, answered-at time. It must match the field order of
    // PracticeAnswerRecord.
    learning.answers.clear();
    for (const QJsonValue &value : saved.value("practice_answers").toArray()) {
        const QJsonObject entry = value.toObject();
        learning.answers.push_back({number(entry, "user_id"), number(entry, "question_id"),
                                    entry.value("correct").toBool(), number(entry, "answered_at_ms")});
    }

    // Each of the three settings stays unset unless the key is present, which matches what
    // saveLocked writes.
    companion.settings.clear();
    for (const QJsonValue &value : saved.value("companion_settings").toArray()) {
        const QJsonObject entry = value.toObject();
        CompanionSettingsRecord settings;
        if (entry.contains("persona"))
            settings.persona = entry.value("persona").toString();
        if (entry.contains("name"))
            settings.name = entry.value("name").toString();
        if (entry.contains("reminder"))
            settings.reminder = entry.value("reminder").toString();
        companion.settings[number(entry, "user_id")] = settings;
    }

    // Home layouts are keyed by user. order and hidden keep the saved sequence of ids.
    homeLayouts.clear();
    for (const QJsonValue &value : saved.value("home_layouts").toArray()) {
        const QJsonObject entry = value.toObject();
        HomeLayoutRecord layout;
        layout.revision = number(entry, "revision");
        for (const QJsonValue &id : entry.value("order").toArray())
            layout.order.append(id.toString());
        for (const QJsonValue &id : entry.value("hidden").toArray())
            layout.hidden.append(id.toString());
        const QJsonObject sizes = entry.value("sizes").toObject();
        for (auto it = sizes.begin(); it != sizes.end(); ++it)
            layout.sizes.insert(it.key(), it.value().toString());
        homeLayouts[number(entry, "user_id")] = layout;
    }

    // Every step read gets both a status and an answers entry, empty when the file had none. After
    // a reload each step with a status also has answers.
    onboarding.questionnaires.clear();
    for (const QJsonValue &value : saved.value("onboarding").toArray()) {
        const QJsonObject entry = value.toObject();
        OnboardingRecord record;
        const QJsonObject steps = entry.value("steps").toObject();
        for (auto it = steps.begin(); it != steps.end(); ++it) {
            record.status[it.key()] = it.value().toObject().value("status").toString();
            record.answers[it.key()] = it.value().toObject().value("answers").toObject();
        }
        onboarding.questionnaires[number(entry, "user_id")] = record;
    }
    // The lambda returns nullopt for an absent key, so an unset nickname, province, city or school
    // stays unset rather than becoming empty text.
    onboarding.profiles.clear();
    for (const QJsonValue &value : saved.value("learning_profiles").toArray()) {
        const QJsonObject entry = value.toObject();
        LearningProfileRecord profile;
        profile.role = entry.value("role").toString();
        profile.grade = number(entry, "grade");
        profile.edition = entry.value("edition").toString();
        profile.dailyMinutes = number(entry, "daily_minutes");
        const auto optional = [&entry](const char *key) {
            return entry.contains(QLatin1String(key))
                       ? std::optional<QString>(entry.value(QLatin1String(key)).toString())
                       : std::nullopt;
        };
        profile.nickname = optional("nickname");
        profile.province = optional("province");
        profile.city = optional("city");
        profile.school = optional("school");
        onboarding.profiles[number(entry, "user_id")] = profile;
    }
    // The seeded flag comes back as saved, false when missing.
    inbox.byUser.clear();
    for (const QJsonValue &value : saved.value("inboxes").toArray()) {
        const QJsonObject entry = value.toObject();
        InboxRecord record;
        record.seeded = entry.value("seeded").toBool();
        for (const QJsonValue &messageValue : entry.value("messages").toArray()) {
            const QJsonObject stored = messageValue.toObject();
            InboxMessageRecord message;
            message.id = number(stored, "id");
            message.kind = stored.value("kind").toString();
            message.title = stored.value("title").toString();
            message.body = stored.value("body").toString();
            if (stored.contains("ref_type"))
                message.refType = stored.value("ref_type").toString();
            if (stored.contains("ref_id"))
                message.refId = number(stored, "ref_id");
            message.createdAtMs = number(stored, "created_at_ms");
            message.read = stored.value("read").toBool();
            // Called only after every field of the message is read, so it sees the whole loaded
            // message before the message is stored.
            retellSeededSetNotice(message);
            record.messages.push_back(std::move(message));
        }
        inbox.byUser[number(entry, "user_id")] = std::move(record);
    }
    // Kept at least at the saved value, so new messages do not reuse a saved id.
    inbox.nextMessageId = std::max<std::int64_t>(inbox.nextMessageId, number(saved, "next_inbox_message_id"));

    // A missing daily limit reads as 0 minutes. Periods keep their order.
    usage.limits.clear();
    for (const QJsonValue &value : saved.value("study_limits").toArray()) {
        const QJsonObject entry = value.toObject();
        StudyLimitsRecord record;
        record.dailyMinutes = number(entry, "daily_minutes");
        for (const QJsonValue &period : entry.value("blocked_periods").toArray())
            record.blockedPeriods.push_back(
                {period.toObject().value("start").toString(), period.toObject().value("end").toString()});
        usage.limits[number(entry, "user_id")] = std::move(record);
    }
    // The seeded flag and entries are restored together. Entries keep the saved order.
    memories.byUser.clear();
    for (const QJsonValue &value : saved.value("memories").toArray()) {
        const QJsonObject entry = value.toObject();
        MemoryBook book;
        book.seeded = entry.value("seeded").toBool();
        for (const QJsonValue &stored : entry.value("entries").toArray()) {
            const QJsonObject memory = stored.toObject();
            book.entries.push_back({memory.value("id").toString(), memory.value("kind").toString(),
                                    memory.value("text").toString(), number(memory, "created_at_ms")});
        }
        memories.byUser[number(entry, "user_id")] = std::move(book);
    }
    // Kept at least at the saved value, so new memories do not reuse a saved id.
    memories.nextId = std::max<std::int64_t>(memories.nextId, number(saved, "next_memory_id"));
    // A day text that does not parse as an ISO date gives an invalid QDate alongside the saved
    // seconds.
    usage.counters.clear();
    for (const QJsonValue &value : saved.value("usage_counters").toArray()) {
        const QJsonObject entry = value.toObject();
        usage.counters[number(entry, "user_id")] = {
            QDate::fromString(entry.value("day").toString(), Qt::ISODate), number(entry, "seconds")};
    }

    // Orders keep the file's order. Optional fields stay unset unless their key is present.
    commerce.orders.clear();
    for (const QJsonValue &value : saved.value("orders").toArray()) {
        const QJsonObject entry = value.toObject();
        CommerceOrderRecord order;
        order.orderNo = entry.value("order_no").toString();
        order.userId = number(entry, "user_id");
        order.skuId = entry.value("sku_id").toString();
        order.idempotencyKey = entry.value("idempotency_key").toString();
        order.channel = entry.value("channel").toString();
        order.platform = entry.value("platform").toString();
        order.state = entry.value("state").toString();
        order.createdAtMs = number(entry, "created_at_ms");
        if (entry.contains("close_reason"))
            order.closeReason = entry.value("close_reason").toString();
        if (entry.contains("paid_at_ms"))
            order.paidAtMs = number(entry, "paid_at_ms");
        if (entry.contains("membership_ends_at_ms"))
            order.membershipEndsAtMs = number(entry, "membership_ends_at_ms");
        if (entry.contains("app_account_token"))
            order.appAccountToken = entry.value("app_account_token").toString();
        if (entry.contains("transaction_id"))
            order.transactionId = entry.value("transaction_id").toString();
        commerce.orders.push_back(std::move(order));
    }
    // Keyed by user, so a repeated user keeps the later membership.
    commerce.memberships.clear();
    for (const QJsonValue &value : saved.value("memberships").toArray()) {
        const QJsonObject entry = value.toObject();
        commerce.memberships[number(entry, "user_id")] = {entry.value("tier").toString(),
                                                          number(entry, "expires_at_ms")};
    }
    // Kept at least at the saved value, so order numbers are not handed out again.
    commerce.nextOrderSequence =
        std::max<std::int64_t>(commerce.nextOrderSequence, number(saved, "next_order_sequence"));

    // operator[] creates an entry for every listed learner, even one with no prefs. A value that
    // is not a boolean reads as false.
    settings.prefsByUser.clear();
    for (const QJsonValue &value : saved.value("settings_prefs").toArray()) {
        const QJsonObject entry = value.toObject();
        std::map<QString, bool> &prefs = settings.prefsByUser[number(entry, "user_id")];
        const QJsonObject values = entry.value("prefs").toObject();
        for (auto it = values.begin(); it != values.end(); ++it)
            prefs[it.key()] = it.value().toBool();
    }

    // A value that is not an object is kept as an empty object.
    receivedEvents.clear();
    for (const QJsonValue &value : saved.value("events").toArray())
        receivedEvents.push_back(value.toObject());
    // Ids go through insert, so repeated ids in the file collapse into one.
    receivedEventIds.clear();
    for (const QJsonValue &value : saved.value("event_ids").toArray())
        receivedEventIds.insert(stdText(value));
}

// Opens the state file given at start-up. On every error it returns false with a reason and
// changes neither the state nor stateFile. The file is read and parsed without the lock, and mutex
// is taken only to load and record the path. Call it before persist: until stateFile is set,
// persistLocked writes nothing.
bool ServerState::readStateFile(const std::string &path, std::string &error) {
    QFile file(QString::fromStdString(path));
    // lastSavedState is cleared, so the first persistLocked call finds its bytes different and
    // writes the file.
    if (!file.exists()) { // a first start: the first change creates it
        std::lock_guard lock(mutex);
        stateFile = path;
        lastSavedState.clear();
        return true;
    }
    // An existing file that cannot be opened is an error, not a first start.
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    // Parse errors report the parser's message and the byte offset.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "not a JSON object (" + parseError.errorString().toStdString() + " at byte " +
                std::to_string(parseError.offset) + ")";
        return false;
    }
    if (!document.isObject()) {
        // Valid JSON of another shape: the parser has no error to tell, so say what is there.
        error =
            document.isArray() ? "a JSON array where the state's JSON object belongs" : "not a JSON object";
        return false;
    }
    // A missing or non-numeric version reads as 0 and counts as unknown.
    if (document.object().value("version").toInt() != 1) {
        error = "unknown version";
        return false;
    }
    // The file holds live tokens and phone numbers: one written by an older run for everyone to read is
    // narrowed to its owner before it is used.
    if (!file.setPermissions(kOwnerOnly))
        std::fprintf(stderr, "devserver: cannot make the state file %s readable by its owner only: %s\n",
                     path.c_str(), qPrintable(file.errorString()));
    // Only loading takes the lock, after every check has passed. A failed check leaves the running
    // state as it was.
    std::lock_guard lock(mutex);
    loadLocked(document.object());
    stateFile = path;
    // The baseline is the loaded state serialized again, not the file's bytes. A file that
    // serializes the same is not rewritten by the next persist. Any difference, such as keys an
    // older file lacked or a lesson that has since become ready, makes the next persist write it.
    lastSavedState = QJsonDocument(saveLocked()).toJson(QJsonDocument::Compact);
    return true;
}

// Writes the current state to stateFile; the caller holds mutex. It does nothing when no file was
// set and skips the disk when the serialized state equals the last one written. On a failure it
// only reports to stderr.
void ServerState::persistLocked() {
    if (stateFile.empty())
        return;
    // Compact form, the same form lastSavedState holds, so the comparison below is meaningful.
    const QByteArray bytes = QJsonDocument(saveLocked()).toJson(QJsonDocument::Compact);
    // Unchanged state: no write at all.
    if (bytes == lastSavedState)
        return;
    // Written beside the old file and renamed over it: a crash mid-write leaves the previous state whole.
    QSaveFile file(QString::fromStdString(stateFile));
    // Readable by the owner only, like the app's own secrets: the new file is made so before anything is
    // written to it, whatever the umask or the old file's mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        // The uncommitted QSaveFile is discarded and the old file stays. lastSavedState is not
        // updated, so the next call tries again.
        std::fprintf(stderr, "devserver: cannot write the state file %s: %s\n", stateFile.c_str(),
                     qPrintable(file.errorString()));
        return;
    }
    // Recorded only after commit succeeds, so the baseline always matches what is on disk.
    lastSavedState = bytes;
}

// The locking entry point for code that does not hold mutex. Code that already holds it calls
// persistLocked directly.
void ServerState::persist() {
    std::lock_guard lock(mutex);
    persistLocked();
}

} // namespace devserver
