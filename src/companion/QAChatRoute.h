#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The ways of the question-and-answer tab into the chat, and what they start from: its subjects, its
// ready-made questions and the learning-plan card's questions.

// A school subject of the question-and-answer tab; its id is the subject code the chat sends.
struct QASubject {
    QString id;
    QString name;
    QString icon;
    QColor color;
    QString tagline; // three topics joined by "·"

    // The nine subjects in display order, built once.
    static const QList<QASubject> &all();
    // The first subject whose id is exactly `id`.
    static std::optional<QASubject> find(const QString &id);
};

// A ready-made question and the subject it belongs to (a code that need not be one of the nine).
struct QAHotQuestion {
    QString subject;
    QString text;

    static const QList<QAHotQuestion> &all();
};

// How the tab opens the chat: its scene, the learner's first message (empty for none), the subject code
// (empty for none) and the title of the chat's page.
struct QAChatRoute {
    QString scene;
    QString initialMessage;
    QString subject;
    QString title;

    static QAChatRoute forSubject(const QASubject &subject);
    // A question whose subject is unknown still opens the chat, with its subject code unchanged.
    static QAChatRoute forHotQuestion(const QAHotQuestion &question);
    static QAChatRoute forPlanQuestion(const QString &question);

    friend bool operator==(const QAChatRoute &, const QAChatRoute &) = default;
};
