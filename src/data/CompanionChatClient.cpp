/*
 * Streams one companion turn. CompanionChatClient builds the POST request from a turn, sending
 * only the last kHistoryWindow history entries with each text cut to kHistoryTextLimit graphemes,
 * and CompanionChatStream reads the event-stream answer. All stream state lives in a shared State
 * that every read coroutine holds by value, so a read still suspended when the stream object is
 * destroyed keeps that state alive. The first next() opens the body. Each later step pulls one
 * line, counts its bytes against kByteLimit and passes it to LineReader until an event comes out.
 * cancel() and an oversized reply both stop the request through abort().
 */
#include "CompanionChatClient.h"

#include "ApiError.h"
#include "AppSession.h"
#include "Completion.h"
#include "DataLogging.h"
#include "ErrorText.h"
#include "Graphemes.h"
#include "Settled.h"

#include <QJsonArray>

struct CompanionChatStream::State {
    State(ApiClient c, HttpRequest r) : client(std::move(c)), request(std::move(r)) {}
    ApiClient client;
    HttpRequest request;
    // The same Completion is handed to the request as its abort signal, so finishing it stops a
    // request that has no body yet.
    std::shared_ptr<Completion> abort = std::make_shared<Completion>();
    std::unique_ptr<ByteStream> body;
    CompanionChatClient::LineReader lines;
    qint64 received = 0; // bytes of stream, line breaks included
    // Set before the body is awaited, so a failed open is never retried: read() marks the stream
    // ended and later calls skip the loop.
    bool opened = false;
    bool ended = false;
    bool cancelled = false;
    bool tooLarge = false;
};

CompanionChatStream::CompanionChatStream(ApiClient client, HttpRequest request)
    : m_state(std::make_shared<State>(std::move(client), std::move(request))) {
    // This link is what lets abort() reach a request still waiting inside checkedBytes.
    m_state->request.abort = m_state->abort;
}

CompanionChatStream::~CompanionChatStream() {
    // Destroying an unfinished stream aborts its request; after a normal end or a failure this
    // does nothing.
    cancel();
}

bool CompanionChatStream::isCancelled() const {
    return m_state->cancelled;
}

bool CompanionChatStream::tooLarge() const {
    return m_state->tooLarge;
}

void CompanionChatStream::cancel() {
    // Once the stream has ended, cancel() leaves cancelled false, so isCancelled() reports only a
    // cancellation made while the reply was live.
    if (m_state->cancelled || m_state->ended)
        return;
    m_state->cancelled = true;
    abort(*m_state);
}

// Both steps run because either stage may be in progress: finish() stops a pending request, and
// body->cancel() stops an open stream.
void CompanionChatStream::abort(State &state) {
    state.abort->finish();
    if (state.body)
        state.body->cancel();
}

QCoro::Task<std::optional<CompanionEvent>> CompanionChatStream::next() {
    return read(m_state);
}

QCoro::Task<std::optional<CompanionEvent>> CompanionChatStream::read(std::shared_ptr<State> state) {
    Settled<std::optional<CompanionEvent>> event = co_await settle(readEvent(state));
    // Only an API failure ends the stream here. If it came after cancel(), it is the abort's own
    // failure and is swallowed as a quiet end.
    if (!event && apiFailure(event.failure())) {
        // The reply's one failure ends it; after a cancellation it is no failure at all.
        state->ended = true;
        if (state->cancelled)
            co_return std::nullopt;
    }
    co_return std::move(event).take();
}

QCoro::Task<std::optional<CompanionEvent>> CompanionChatStream::readEvent(std::shared_ptr<State> state) {
    if (!state->opened) {
        state->opened = true;
        std::unique_ptr<ByteStream> body = co_await state->client.checkedBytes(
            state->request, ApiClient::Check{.text = QStringLiteral("伙伴暂时不可用（%1）")});
        // Answering after cancel() leaves body local, so it is destroyed here without being
        // stored.
        if (state->cancelled)
            co_return std::nullopt; // the late answer is dropped unread
        state->body = std::move(body);
    }
    // Lines that yield no event, such as comments, unknown names or non-object data, keep the loop
    // reading; only the byte limit bounds them.
    while (!state->cancelled && !state->ended) {
        const std::optional<QByteArray> line = co_await nextLine(state);
        // Whatever line finished arriving after cancel() is discarded unread.
        if (state->cancelled)
            break;
        if (!line) {
            state->ended = true;
            break;
        }
        // Adds one for the line break that nextLine strips: "data: {}" is 8 bytes and counts as 9.
        state->received += line->size() + 1;
        // The limit is checked before decoding, so the line that crosses it is never handed out.
        // The request is aborted before the throw so the connection stops at once.
        if (state->received > kByteLimit) {
            qCInfo(lcData) << "companion reply over" << kByteLimit << "bytes of stream; request aborted";
            abort(*state);
            state->tooLarge = true;
            throw ApiError::transport(TransportError::fromKind(TransportError::Kind::TooLarge));
        }
        if (std::optional<CompanionEvent> event = state->lines.read(*line))
            co_return event;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> CompanionChatStream::nextLine(std::shared_ptr<State> state) {
    // As an API failure an answer too large looks like any other bad answer: the stream notes it first.
    try {
        co_return co_await state->body->nextLine();
    } catch (const TransportError &failure) {
        // tooLarge is set only when the transport rejects a line as too long; every transport
        // failure is rethrown as an ApiError.
        state->tooLarge = failure.kind() == TransportError::Kind::TooLarge;
        throw ApiError::transport(failure);
    }
}

std::optional<CompanionEvent> CompanionChatClient::LineReader::read(const QByteArray &line) {
    if (line.startsWith("event: ")) {
        // The name stays in force for every following data line until the next "event: " line.
        // "event: delta" gives "delta".
        eventName = QString::fromUtf8(line.mid(7));
        return std::nullopt;
    }
    if (line.startsWith("data: "))
        return CompanionEvent::decode(eventName, line.mid(6));
    return std::nullopt;
}

QJsonObject CompanionChatClient::body(const CompanionTurn &turn) {
    QJsonArray history;
    // With 15 entries and a window of 12, first is 3 and entries 3 to 14 are sent; with 5 entries,
    // first is 0.
    const qsizetype first = std::max<qsizetype>(0, turn.history.size() - kHistoryWindow);
    for (qsizetype i = first; i < turn.history.size(); ++i) {
        const ChatHistoryEntry &entry = turn.history[i];
        history.append(QJsonObject{
            {QStringLiteral("role"), entry.role},
            {QStringLiteral("text"), Graphemes::leading(entry.text, kHistoryTextLimit)},
        });
    }
    QJsonObject body{
        {QStringLiteral("message"), turn.message},
        {QStringLiteral("hint_level"), turn.hintLevel},
        {QStringLiteral("history"), history},
        {QStringLiteral("model_pref"), turn.modelPref},
    };
    // Unset optional fields are left out of the body rather than sent as null.
    if (turn.scene)
        body.insert(QStringLiteral("scene"), *turn.scene);
    if (turn.language)
        body.insert(QStringLiteral("language"), *turn.language);
    if (turn.subject)
        body.insert(QStringLiteral("subject"), *turn.subject);
    return body;
}

HttpRequest CompanionChatClient::request(AppSession &session, const CompanionTurn &turn) {
    HttpRequest request =
        ApiClient(session, rules()).request("POST", QStringLiteral("/v1/companion/chat:stream"), body(turn));
    // Asks for an event stream, which LineReader parses line by line.
    request.setHeader("Accept", "text/event-stream");
    return request;
}

std::unique_ptr<CompanionChatStream> CompanionChatClient::stream(AppSession &session,
                                                                 CompanionTurn turn) const {
    // The ApiClient passed in is the one the stream keeps for opening the body; request() builds
    // its own with the same rules.
    return std::make_unique<CompanionChatStream>(ApiClient(session, rules()), request(session, turn));
}
