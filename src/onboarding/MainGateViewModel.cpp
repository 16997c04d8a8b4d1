#include "MainGateViewModel.h"

#include "ErrorText.h"
#include "OnboardingAPIClient.h"
#include "OnboardingLogging.h"

MainGateViewModel::MainGateViewModel(QObject *parent) : ScreenViewModel(parent) {}

void MainGateViewModel::appear() {
    m_youth.start(session());
    auto task = runGate(); // runs on by itself; its outcome lands in the session and the layers' flags
}

void MainGateViewModel::disappear() {
    m_youth.stop();
}

void MainGateViewModel::finishOnboarding() {
    if (session())
        session()->setOnboardingDone(true);
    setShowOnboarding(false);
}

void MainGateViewModel::profileDone() {
    if (session())
        session()->setProfileAsked(true);
    setShowProfile(false);
}

void MainGateViewModel::profileDismissed() {
    setShowProfile(false);
}

void MainGateViewModel::sessionReplaced() {
    signInEnded();
    m_signIn = std::make_unique<QObject>();
    AppSession *session = this->session();
    if (!session)
        return;
    m_userId = session->userId();
    connect(session, &AppSession::accessTokenChanged, m_signIn.get(), [this] {
        if (!this->session()->isLoggedIn())
            signInEnded();
    });
    // A grant that brings the first id known (a session stored before ids were kept) is the same learner.
    connect(session, &AppSession::userIdChanged, m_signIn.get(), [this] {
        const std::optional<qint64> id = this->session()->userId();
        if (m_userId && id && *id != *m_userId)
            dropAppearance();
        if (id)
            m_userId = id;
    });
}

void MainGateViewModel::signInEnded() {
    dropAppearance();
    m_userId.reset();
}

QCoro::Task<> MainGateViewModel::runGate() {
    // Current for as long as the gate exists and the session holds this sign-in.
    const Appearance signIn = appearance();
    QPointer<AppSession> session = this->session();
    // One run at a time, and none while a layer is up: it would only ask what that layer is asking.
    if (!session || !session->isLoggedIn() || m_querying || m_showOnboarding || m_showProfile)
        co_return;
    m_querying = true;
    if (!session->onboardingDone()) {
        // Asked again on the next start; until then nothing stands in the way of the app.
        std::optional<OnboardingOverview> overview;
        co_await awaitLoad(
            signIn,
            OnboardingAPIClient().send("GET", OnboardingAPIClient::overviewPath, std::nullopt, *session),
            [&overview](OnboardingOverview answer) { overview = std::move(answer); }, lcOnboarding,
            "onboarding state not read:", FailurePlace::Silent);
        if (signIn.alive())
            m_querying = false;
        if (!overview || !session)
            co_return;
        if (!overview->finished) {
            m_nextStep = overview->nextStep;
            setShowOnboarding(true);
            co_return;
        }
        session->setOnboardingDone(true);
        m_querying = true;
    }
    if (!session->profileAsked()) {
        std::optional<bool> filled;
        co_await awaitLoad(
            signIn, OnboardingAPIClient().sendLearningProfile("GET", std::nullopt, *session),
            [&filled](const LearningProfile &profile) { filled = profile.filled; }, lcOnboarding,
            "learning profile not read:", FailurePlace::Silent);
        if (signIn.alive())
            m_querying = false;
        if (!filled || !session)
            co_return;
        if (*filled)
            session->setProfileAsked(true);
        else
            setShowProfile(true);
    }
    m_querying = false;
}

void MainGateViewModel::setShowOnboarding(bool show) {
    if (m_showOnboarding == show)
        return;
    m_showOnboarding = show;
    Q_EMIT showOnboardingChanged();
}

void MainGateViewModel::setShowProfile(bool show) {
    if (m_showProfile == show)
        return;
    m_showProfile = show;
    Q_EMIT showProfileChanged();
}
