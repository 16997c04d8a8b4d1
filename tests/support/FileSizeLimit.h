#pragma once

#include <csignal>
#include <sys/resource.h>

// A full disk, as far as this process's writes go: while one lives, no file grows beyond `bytes`. A write
// past the limit fails with EFBIG (SIGXFSZ, which would end the process, is ignored meanwhile); reading and
// writing below it go on as usual. Needs no privileges: the soft limit goes back to what it was.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit holds (a test that relies on it checks this first).
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    bool m_active = false;
    void (*m_previousHandler)(int) = SIG_DFL;
};
