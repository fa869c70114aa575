// A limit on the size of the files the test process writes, standing in for a full disk: while it
// lives, a write that would reach past the limit stops there with EFBIG, as one on a full disk
// stops with ENOSPC, and reserving space past it fails. Unlike a full disk it stops root too.
#pragma once

#include <sys/resource.h>

#include <csignal>

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // The signal would end the process; ignored, the write fails with EFBIG instead.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // Whether the limit holds; a test cannot run without it.
    bool IsSet() const { return m_set; }

private:
    rlimit m_before {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};
