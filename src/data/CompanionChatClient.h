#pragma once

#include "CompanionEvent.h"

#include "ApiClient.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppSession;
class Completion;

// One earlier message of the conversation as the server reads it.
struct ChatHistoryEntry {
    QString role; // "user" or "assistant"
    QString text;
    bool operator==(const ChatHistoryEntry &) const = default;
};

// Everything one learner turn sends.
struct CompanionTurn {
    QString message;
    int hintLevel = 1;
    QList<ChatHistoryEntry> history; // oldest first
    QString modelPref;
    std::optional<QString> scene;
    std::optional<QString> language;
    std::optional<QString> subject;
};

// The reply of one turn, read as it arrives. `next()` hands out the events in the order of the server's data
// lines and then nothing, or throws the reply's one failure (an ApiError) after the events before it.
// `cancel()` aborts the request at once, wherever it is; from then on `next()` ends quietly, and nothing
// read after the cancellation is handed out. One call to `next()` at a time; main thread only.
//
// A reply is held to `kByteLimit` of stream, whatever its lines carry: comments, events of unknown names and
// empty texts show nothing, and a bound on what a reply shows never ends a stream of them. Past it (or past
// the transport's longest line) the request is aborted and `next()` throws an answer too large, for which
// `tooLarge()` is true.
//
// The connection holds what the server sent ahead of the reader up to the transport's stream buffer, and the
// server waits beyond it: nothing is dropped. The reader decodes one line at a time as it arrives.
class CompanionChatStream {
public:
    // The most stream one reply sends, every line counted with its line break. A reply at the chat's text
    // limit (256 KB) sent one character an event, each written as a \u escape, is some 3.2 MB of stream; a
    // real reply is a few kB of text in pieces of several characters, some 3 times that in stream.
    static constexpr qint64 kByteLimit = 4 * 1024 * 1024;

    CompanionChatStream(ApiClient client, HttpRequest request);
    ~CompanionChatStream();
    CompanionChatStream(const CompanionChatStream &) = delete;
    CompanionChatStream &operator=(const CompanionChatStream &) = delete;

    QCoro::Task<std::optional<CompanionEvent>> next();
    void cancel();
    bool isCancelled() const;
    // Whether the reply ended because it sent more than a reply may.
    bool tooLarge() const;

private:
    struct State;
    static void abort(State &state);
    static QCoro::Task<std::optional<CompanionEvent>> read(std::shared_ptr<State> state);
    static QCoro::Task<std::optional<CompanionEvent>> readEvent(std::shared_ptr<State> state);
    static QCoro::Task<std::optional<QByteArray>> nextLine(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

// The chat's connection to the companion service: one streamed request per turn, no state between turns.
class CompanionChatClient {
public:
    static constexpr int kHistoryWindow = 12;
    static constexpr int kHistoryTextLimit = 2000; // user-perceived characters

    // "Content-Type: application/json" on every request, on the AI base.
    static ApiClient::Rules rules() { return ApiClient::Rules::signedInJson(ApiClient::Base::Ai); }

    // Starts the turn's request through the session's signed-in sender (a 401 renews the token once), with
    // its AI base URL and token.
    std::unique_ptr<CompanionChatStream> stream(AppSession &session, CompanionTurn turn) const;

    // The request of a turn: POST "/v1/companion/chat:stream" on the AI base.
    static HttpRequest request(AppSession &session, const CompanionTurn &turn);
    static QJsonObject body(const CompanionTurn &turn);
    // Reads one line of the event stream: an "event: " line names the events that follow (until the next
    // one), a "data: " line is decoded under that name; every other line is ignored.
    struct LineReader {
        QString eventName;
        std::optional<CompanionEvent> read(const QByteArray &line);
    };
};
