/*
 * Picks the window's first screen from the session. `sessionReplaced` moves the signal connections
 * to the current session and shows any notice it already carries, `decide` maps a session to a
 * screen, `fileOf` maps a screen to its view file, and `update` stores the result, signalling only
 * on a change.
 */
#include "RootViewModel.h"

#include "AppSession.h"

RootViewModel::RootViewModel(QObject *parent) : ScreenViewModel(parent) {}

void RootViewModel::sessionReplaced() {
    // Cuts every connection from the previous session, so its changes no longer move the screen or
    // raise notices.
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = session();
    if (m_watched) {
        connect(m_watched, &AppSession::accessTokenChanged, this, &RootViewModel::update);
        connect(m_watched, &AppSession::statusChanged, this, &RootViewModel::update);
        connect(m_watched, &AppSession::loadedChanged, this, &RootViewModel::update);
        connect(m_watched, &AppSession::tokensNotKept, this, [this] { setMessage(tokensNotKeptNotice); });
        // Damaged secrets are found while the session reads them, often before this view exists.
        connect(m_watched, &AppSession::secretsLostChanged, this, [this] { setMessage(secretsLostNotice); });
        // The signal may have fired before this connection existed, so the state is read once
        // here.
        if (m_watched->secretsLost())
            setMessage(secretsLostNotice);
    }
    update();
}

RootViewModel::Screen RootViewModel::decide(const AppSession &session) {
    if (!session.isLoaded())
        return Screen::Launch;
    // The token test comes first: a stored status means nothing once signed out.
    if (!session.isLoggedIn())
        return Screen::GuestHome;
    if (session.status() == QStringLiteral("PendingProfile"))
        return Screen::ProfileBirth;
    return Screen::MainGate;
}

QUrl RootViewModel::fileOf(Screen screen) {
    switch (screen) {
    case Screen::GuestHome:
        return QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Guest/GuestHomeView.qml"));
    case Screen::ProfileBirth:
        return QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Onboarding/ProfileBirthView.qml"));
    case Screen::MainGate:
        return QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/App/MainGateView.qml"));
    case Screen::Launch:
        break;
    }
    return {};
}

void RootViewModel::update() {
    const Screen next = session() ? decide(*session()) : Screen::GuestHome;
    // No signal when the screen stays, so the view does not reload its file.
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged();
}
