#pragma once

#include "AppSession.h"

#include "ErrorText.h"
#include "Settled.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// What every screen's view-model holds the same way: the session it works for, whether a load is under way,
// the alert's text with its visibility, the failure shown in place of content that did not load (`error`,
// with "重新加载" calling `reload()`), and the generation of the screen's appearance that tells an answer
// still wanted from a late one.
//
// A coroutine takes an `Appearance` before its first co_await and asks it afterwards: `alive()` while the
// view-model exists, `current()` while it also still is the same appearance (no `dropAppearance()` since).
// Work that must outlive the screen checks `alive()` only; a load tied to the screen being on it checks
// `current()`. `awaitLoad()` is that check, the failure's place and the loading flag around one request, as
// screens mostly want them; `awaitWrite()` is the same for a save, a delete, a submit, with `busy` for its
// flag.
//
// Where a failed load goes is the screen's call, per load: in place of the content it would have filled (a
// screen with nothing to show must never fall back to its empty state, which would state as a fact that
// there is nothing), in the alert (a refresh of content still on show, which stays), or nowhere (logged
// only).
//
// A store that holds state several screens share (the home layout, the learning path, a settings page)
// derives from it too: its loads, its alert, its failure in place and "the newest load wins" are the same
// machinery, and the screens that show its content show its failure there.
class ScreenViewModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppSession *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool alertVisible READ alertVisible NOTIFY messageChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)

public:
    // Where a failed load is shown.
    enum class FailurePlace {
        Alert,   // the "提示" alert, over whatever the screen shows
        InPlace, // `error`, where the content would be, with "重新加载"
        Silent,  // only logged
    };

    // A token of one appearance, safe to keep across a co_await: it never touches a view-model that is gone.
    class Appearance {
    public:
        bool alive() const { return !m_screen.isNull(); }
        bool current() const { return m_screen && m_screen->m_appearance == m_generation; }

    private:
        friend class ScreenViewModel;
        Appearance(const ScreenViewModel *screen, quint64 generation)
            : m_screen(screen), m_generation(generation) {}
        QPointer<const ScreenViewModel> m_screen;
        quint64 m_generation;
    };

    // `busy` held from its making to its end, or until the view-model is gone. awaitWrite() holds one for the
    // write and its outcome; a caller whose outcome goes on after it (a reload the write's failure starts, a
    // grant stored in the session) holds one over all of it, so that a button freed early cannot send again
    // what is already stale.
    class [[nodiscard]] BusyHold {
    public:
        BusyHold(BusyHold &&other) noexcept : m_screen(std::exchange(other.m_screen, nullptr)) {}
        BusyHold &operator=(BusyHold &&) = delete;
        ~BusyHold() {
            if (m_screen)
                m_screen->endWrite();
        }

    private:
        friend class ScreenViewModel;
        explicit BusyHold(ScreenViewModel *screen) : m_screen(screen) { screen->beginWrite(); }
        QPointer<ScreenViewModel> m_screen;
    };

    explicit ScreenViewModel(QObject *parent = nullptr);
    ~ScreenViewModel() override;

    AppSession *session() const { return m_session; }
    void setSession(AppSession *session);

    bool loading() const { return m_loading; }
    // Whether a write of the screen is under way (what greys its button and shows its spinner).
    bool busy() const { return m_writes > 0; }
    BusyHold holdBusy() { return BusyHold(this); }

    QString message() const { return m_message.value_or(QString()); }
    bool alertVisible() const { return m_message.has_value(); }

    // The failure shown in place of content that did not load; empty while there is none.
    QString error() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }

    // The alert's "好", or the alert closed any other way.
    Q_INVOKABLE void dismissMessage();
    // "重新加载" under a failure shown in place: the screen loads again what failed. Screens that show a
    // failure in place say what that is.
    Q_INVOKABLE virtual void reload() {}

    // The appearance work begun now belongs to.
    Appearance appearance() const { return Appearance(this, m_appearance); }
    // The screen left (or a newer load replaces the one under way): answers to earlier work no longer count.
    void dropAppearance() { ++m_appearance; }
    // Drops what runs and gives the token of the work that replaces it.
    Appearance renewAppearance() {
        dropAppearance();
        return appearance();
    }

Q_SIGNALS:
    void sessionChanged();
    void loadingChanged();
    void busyChanged();
    void messageChanged();
    void errorChanged();

protected:
    // Called when the session changed, before sessionChanged: where a screen ties itself to its session.
    virtual void sessionReplaced() {}
    void setLoading(bool loading);
    void setMessage(std::optional<QString> message);
    void setError(std::optional<QString> error);
    // Shows a caught failure where `place` says; a cancellation (no text) leaves the alert and `error` as
    // they are. Returns whether there was something to show (logged only counts as shown).
    bool showFailure(std::exception_ptr failure, FailurePlace place = FailurePlace::Alert);
    // The alert was closed: where a screen that shows another object's failure clears it there too.
    virtual void messageDismissed() {}

    // Awaits one request of the screen. A failure is logged as "`what` <summary>" under `log`. While
    // `appearance` is still current the answer goes to `apply` (a throw from it is a failure like any other)
    // and a failure to `place`; once the screen left or a newer load took over, both are dropped. A load
    // whose failure goes in place clears `error` as it begins (the retry shows the loading face, not the old
    // failure), and any applied answer clears it: the content it failed to fill is there now. `loading`
    // holds while requests of the newest appearance that began any are under way: the last of them to end
    // clears it, whether its answer still counted (the screen left meanwhile) or not; one overtaken by a
    // newer appearance's leaves the flag to those. Once the view-model is gone nothing of it is touched.
    // Gives whether the answer was applied.
    template <typename T, typename Apply>
    QCoro::Task<bool> awaitLoad(Appearance appearance, QCoro::Task<T> request, Apply apply,
                                const QLoggingCategory &(*log)(), const char *what, FailurePlace place);

    // Awaits one write of the screen: a save, a delete, a submit, what the learner did rather than what the
    // screen shows. `busy` holds while any write runs, its outcome included: it clears only once `apply` has
    // run and a failure is shown. The write is the learner's act, so it counts as long
    // as the view-model exists, whichever appearance it began in: its answer goes to `apply` (called with the
    // answer, or with nothing for a write without one; a throw from it is a failure like any other) and a
    // failure, logged as "`what` <summary>" under `log`, to `place`. Once the view-model is gone nothing of
    // it is touched. A write whose answer means something only to the screen as it stood (a match for the
    // picture on show, a request for the filters chosen) passes that appearance as `wanted`: once it is no
    // longer current, answer and failure are dropped (`busy` still ends). Gives how the write ended,
    // whatever became of the view-model: for what is owed to the service either way, such as recording that
    // it happened, and for a caller that acts on which failure it was.
    template <typename T, typename Apply>
    QCoro::Task<Settled<T>> awaitWrite(QCoro::Task<T> request, Apply apply, const QLoggingCategory &(*log)(),
                                       const char *what, FailurePlace place = FailurePlace::Alert,
                                       std::optional<Appearance> wanted = std::nullopt);

private:
    // A failure, logged as "`what` <summary>" under `log` (none, nothing logged).
    static std::exception_ptr logged(std::exception_ptr failure, const QLoggingCategory &(*log)(),
                                     const char *what);
    void beginWrite();
    void endWrite();

    QPointer<AppSession> m_session;
    bool m_loading = false;
    quint64 m_loadsAppearance = 0; // the newest appearance that began requests through awaitLoad()
    int m_loads = 0;               // those of its requests still under way
    int m_writes = 0;              // writes under way
    std::optional<QString> m_message;
    std::optional<QString> m_error;
    quint64 m_appearance = 0;
};

template <typename T, typename Apply>
QCoro::Task<bool> ScreenViewModel::awaitLoad(Appearance appearance, QCoro::Task<T> request, Apply apply,
                                             const QLoggingCategory &(*log)(), const char *what,
                                             FailurePlace place) {
    const quint64 generation = appearance.m_generation;
    if (generation != m_loadsAppearance) {
        m_loadsAppearance = generation;
        m_loads = 0;
    }
    ++m_loads;
    if (place == FailurePlace::InPlace && appearance.current())
        setError(std::nullopt);
    setLoading(true);
    Settled<T> answer = co_await settle(std::move(request));
    std::exception_ptr failure = logged(answer.failure(), log, what);
    if (!appearance.alive())
        co_return false;
    bool applied = false;
    if (appearance.current()) {
        try {
            if (answer) {
                apply(std::move(*answer));
                applied = true;
                setError(std::nullopt);
            }
        } catch (...) {
            failure = logged(std::current_exception(), log, what);
        }
        showFailure(failure, place); // a request we cancelled ourselves is no failure to show
    }
    // Only ever cleared here: a screen that left and cleared the flag itself keeps it clear while the loads
    // it no longer waits for end one by one.
    if (generation == m_loadsAppearance && --m_loads == 0)
        setLoading(false);
    co_return applied;
}

template <typename T, typename Apply>
QCoro::Task<Settled<T>> ScreenViewModel::awaitWrite(QCoro::Task<T> request, Apply apply,
                                                    const QLoggingCategory &(*log)(), const char *what,
                                                    FailurePlace place, std::optional<Appearance> wanted) {
    const Appearance screen = appearance();
    const BusyHold hold = holdBusy();
    Settled<T> answer = co_await settle(std::move(request));
    std::exception_ptr failure = logged(answer.failure(), log, what);
    if (!screen.alive())
        co_return answer;
    if (wanted && !wanted->current())
        co_return answer;
    try {
        if (answer) {
            if constexpr (std::is_void_v<T>)
                apply();
            else
                apply(std::as_const(*answer));
        }
    } catch (...) {
        failure = logged(std::current_exception(), log, what);
    }
    // `apply` may have closed the screen: a failure is shown only to one still there.
    if (failure && screen.alive())
        showFailure(failure, place); // a request we cancelled ourselves is no failure to show
    co_return answer;
}
