#pragma once

#include "CatalogueModels.h"
#include "LearningAPIClient.h"
#include "LearningModels.h"
#include "ScreenViewModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

#include "AppSession.h"

// The learning tab's current path and every operation that changes it: creating a path from a chapter or a
// topic candidate, loading the learner's last path, fetching it again, completing a lesson. The server
// decides everything about a path; the store only takes the server's newest copy of the whole path.
//
// Each learning home creates its own store and hands it the app's session, which keeps the last path id
// across launches. Operations never throw. The last path that could not be loaded while no path is on show
// is the store's `error`, shown where the path would be, and `reload()` loads it again; a failure to load it
// again behind a path on show is only logged. Failures of creating, refreshing and completing are the
// store's alert (`message`).
//
// Operations may overlap. What is on show is the newest news about the path: a fetch (last-path load,
// refresh, the fetch after a completion) is applied only while no fetch began after it, and a created path
// counts as newer than every fetch begun before it arrived.
//
// Main thread only; properties notify only when their value changes.
class LearningStore : public ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasPath READ hasPath NOTIFY pathChanged)

public:
    explicit LearningStore(QObject *parent = nullptr);
    explicit LearningStore(AppSession *session, QObject *parent = nullptr);
    ~LearningStore() override;

    const std::optional<LearningPathView> &path() const { return m_path; }
    bool hasPath() const { return m_path.has_value(); }

    // Creates a path (`busy` meanwhile) and, once it arrives, shows it and remembers its id in the session. A
    // failure keeps the path on show and the remembered id.
    QCoro::Task<> createFromChapter(QString chapterCode);
    // The same from a topic candidate; records "topic_path_create" with the lesson count the preview
    // promised.
    QCoro::Task<> createFromTopic(TopicCandidate candidate);
    // Loads the path whose id the session remembers; a signed-in session that remembers none first asks the
    // service which path is under way; signed out without one, nothing happens. A path the server no longer
    // has (404, 410) is forgotten; any other failure leaves the id for the next try and, while no path is on
    // show, is the store's `error`: not knowing the path is not having none.
    QCoro::Task<> loadLastPath();
    // "重新加载" under that failure: the last path again.
    void reload() override;
    // Fetches the path on show again (or the remembered one when none is on show); a failure keeps the path.
    QCoro::Task<> refresh();
    // Completes the lesson `itemId` of the path `pathId` and, when that path is on show, fetches it again.
    // True when the server recorded the completion, also when the fetch afterwards fails.
    QCoro::Task<bool> completeItem(qint64 pathId, qint64 itemId);

Q_SIGNALS:
    void pathChanged();

private:
    QCoro::Task<> create(std::optional<TopicCandidate> candidate, QString chapterCode);
    // Fetches the path `pathId` as the newest fetch; a failure goes to the alert.
    QCoro::Task<> fetch(qint64 pathId);
    void setPath(std::optional<LearningPathView> path);

    LearningAPIClient m_client;
    std::optional<LearningPathView> m_path;
};
