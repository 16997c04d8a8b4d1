#pragma once

#include "LearningProfileAnswers.h"
#include "ScreenViewModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The learning-profile sheet: the form's answers, "保存" and "以后再说". Saving sends the answers' body with
// a PUT of the learning profile; on success the sheet says `done` (its presenter marks the profile asked and
// closes it, and may let the sheet go in its handler), on failure the message stays in the "提示" alert and
// the answers stay as they are. "以后再说" says `done` at once without a request. While a save runs (`busy`),
// neither can start again and the sheet cannot be dismissed.
class LearningProfileSheetViewModel : public ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LearningProfileAnswers *answers READ answers CONSTANT)

public:
    explicit LearningProfileSheetViewModel(QObject *parent = nullptr);

    static inline const QString title = QStringLiteral("完善学习资料");

    LearningProfileAnswers *answers() { return &m_answers; }

    // "保存": ignored while a save runs.
    Q_INVOKABLE void save();
    // "以后再说": ignored while a save runs.
    Q_INVOKABLE void later();

    QCoro::Task<> runSave();

Q_SIGNALS:
    void done();

private:
    LearningProfileAnswers m_answers;
};
