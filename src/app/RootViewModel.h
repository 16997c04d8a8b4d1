#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "AppSession.h"
#include "ScreenViewModel.h"

// Which first screen the window shows, decided afresh whenever the session's token or status changes:
// signed out -> the guest home; status "PendingProfile" -> the birth-month capture; otherwise the main gate.
// While the session is still reading its secrets it is none of them (`Launch`: the bare window), so a learner
// whose keyring answers late is never shown the guest home first.
//
// Its alert (`message`) is the notice over whatever screen shows: that the sign-in could not be stored, or
// that the stored one was damaged and the learner must sign in again.
class RootViewModel : public ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // The file of the screen's view; empty for `Launch`.
    Q_PROPERTY(QUrl screenFile READ screenFile NOTIFY screenChanged)

public:
    enum class Screen { GuestHome, ProfileBirth, MainGate, Launch };
    Q_ENUM(Screen)

    explicit RootViewModel(QObject *parent = nullptr);

    Screen screen() const { return m_screen; }
    QUrl screenFile() const { return fileOf(m_screen); }

    static inline const QString tokensNotKeptNotice =
        QStringLiteral("登录信息无法保存在这台电脑上，关闭岚帆伴后需要重新登录。");
    static inline const QString secretsLostNotice =
        QStringLiteral("这台电脑上保存的登录信息已损坏，无法继续使用，请重新登录。");

    static Screen decide(const AppSession &session);
    // Each screen is loaded by its file, not named in the root view as a type: naming them all would load
    // every type of both the signed-out and the signed-in app before the first frame.
    static QUrl fileOf(Screen screen);

Q_SIGNALS:
    void screenChanged();

private:
    void sessionReplaced() override;
    void update();

    QPointer<AppSession> m_watched; // the session whose changes decide the screen
    Screen m_screen = Screen::GuestHome;
};
