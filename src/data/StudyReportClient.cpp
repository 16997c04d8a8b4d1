/*
 * Builds a signed-in ApiClient for each call and sends the report's one GET.
 */
#include "StudyReportClient.h"

QCoro::Task<StudyReport> StudyReportClient::fetch(AppSession &session) const {
    const ApiClient client(session, rules());
    return client.send<StudyReport>(client.request("GET", path), check());
}
