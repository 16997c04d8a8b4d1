/*
 * Implements the state every screen's view-model shares. Property setters emit only when the value
 * changes. A write counter drives `busy`. `showFailure` turns a caught exception into text through
 * errorText and routes it to the alert or to `error`.
 */
#include "ScreenViewModel.h"

#include "ErrorText.h"

ScreenViewModel::ScreenViewModel(QObject *parent) : QObject(parent) {}

ScreenViewModel::~ScreenViewModel() = default;

void ScreenViewModel::setSession(AppSession *session) {
    if (m_session == session)
        return;
    m_session = session;
    // Runs before sessionChanged, so a screen has tied itself to the new session before bindings
    // react to the change.
    sessionReplaced();
    Q_EMIT sessionChanged();
}

void ScreenViewModel::dismissMessage() {
    setMessage(std::nullopt);
    messageDismissed();
}

void ScreenViewModel::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

std::exception_ptr ScreenViewModel::logged(std::exception_ptr failure, const QLoggingCategory &(*log)(),
                                           const char *what) {
    if (failure)
        qCInfo(log) << what << failureSummary(failure);
    return failure;
}

void ScreenViewModel::beginWrite() {
    // Only the first write to begin and the last to end change `busy`. Overlapping writes emit
    // once in each direction.
    if (m_writes++ == 0)
        Q_EMIT busyChanged();
}

void ScreenViewModel::endWrite() {
    if (--m_writes == 0)
        Q_EMIT busyChanged();
}

void ScreenViewModel::setMessage(std::optional<QString> message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

void ScreenViewModel::setError(std::optional<QString> error) {
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

bool ScreenViewModel::showFailure(std::exception_ptr failure, FailurePlace place) {
    if (!failure)
        return false;
    std::optional<QString> text = errorText(failure);
    // A cancellation gives no text, so nothing is shown and false is returned.
    if (!text)
        return false;
    switch (place) {
    case FailurePlace::Alert:
        setMessage(std::move(text));
        break;
    case FailurePlace::InPlace:
        setError(std::move(text));
        break;
    case FailurePlace::Silent:
        break; // the caller logged it
    }
    return true;
}
