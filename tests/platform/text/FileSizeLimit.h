#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
// Windows has no file size limit per process: a test that needs one ends here, skipped.
#define MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                     \
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE) to make a write "   \
                    "fail as on a full disk"

class FileSizeLimit {
public:
    explicit FileSizeLimit(long long) {}
};
#else
#define MERKANT_SKIP_WITHOUT_FILE_SIZE_LIMIT() static_cast<void>(0)

#include <csignal>
#include <sys/resource.h>

// While alive, the process cannot make a file longer than the given size: writes beyond it fail
// as on a full disk (the signal such a write raises is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
#endif
