/*
 * Turns the sheet's two buttons into either a PUT of the answers' body or an immediate `done`,
 * with the base class's `busy` keeping both from starting while a save runs.
 */
#include "LearningProfileSheetViewModel.h"

#include "OnboardingAPIClient.h"
#include "OnboardingLogging.h"

LearningProfileSheetViewModel::LearningProfileSheetViewModel(QObject *parent) : ScreenViewModel(parent) {}

void LearningProfileSheetViewModel::save() {
    if (busy())
        return;
    auto task = runSave(); // runs on by itself; its outcome lands in the alert or in `done`
}

void LearningProfileSheetViewModel::later() {
    if (busy())
        return;
    Q_EMIT done();
}

QCoro::Task<> LearningProfileSheetViewModel::runSave() {
    AppSession *session = this->session();
    // Checked again because `runSave` is public: a caller awaiting it directly never passes
    // through the guard in `save`.
    if (!session || busy())
        co_return;
    co_await awaitWrite(
        OnboardingAPIClient().sendLearningProfile("PUT", m_answers.requestBody(), *session),
        [this](const LearningProfile &) { Q_EMIT done(); }, lcOnboarding, "learning profile not saved:");
}
