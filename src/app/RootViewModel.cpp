#include "RootViewModel.h"

#include "AppSession.h"

RootViewModel::RootViewModel(QObject *parent) : QObject(parent) {}

void RootViewModel::setSession(AppSession *session) {
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session) {
        connect(m_session, &AppSession::accessTokenChanged, this, &RootViewModel::update);
        connect(m_session, &AppSession::statusChanged, this, &RootViewModel::update);
        connect(m_session, &AppSession::loadedChanged, this, &RootViewModel::update);
        connect(m_session, &AppSession::tokensNotKept, this, [this] { showNotice(tokensNotKeptNotice); });
        // Damaged secrets are found while the session reads them, often before this view exists.
        connect(m_session, &AppSession::secretsLostChanged, this, [this] { showNotice(secretsLostNotice); });
        if (m_session->secretsLost())
            showNotice(secretsLostNotice);
    }
    Q_EMIT sessionChanged();
    update();
}

void RootViewModel::showNotice(const QString &text) {
    if (m_notice == text)
        return;
    m_notice = text;
    Q_EMIT noticeChanged();
}

void RootViewModel::dismissNotice() {
    if (m_notice.isEmpty())
        return;
    m_notice.clear();
    Q_EMIT noticeChanged();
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
    const Screen next = m_session ? decide(*m_session) : Screen::GuestHome;
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged();
}
