#pragma once

#include "LinkOpener.h"

#include <QList>
#include <QUrl>

// Takes the desktop's place as the receiver of opened links for its lifetime and records what it is given.
// With `succeed` false it records them and answers as a desktop with no browser or dialler does.
struct LinkRecorder {
    QList<QUrl> opened;
    bool succeed = true;

    LinkRecorder() {
        LinkOpener::setHandler([this](const QUrl &url) {
            opened << url;
            return succeed;
        });
    }
    ~LinkRecorder() { LinkOpener::setHandler({}); }
    LinkRecorder(const LinkRecorder &) = delete;
    LinkRecorder &operator=(const LinkRecorder &) = delete;
};
