#pragma once

#include "platform/sql/SqlBackend.h"

#include <functional>
#include <memory>

namespace platform {

// Runs every session of another backend in a thread of its own, so that the thread that asks
// (the window's) stays responsive while a statement or a connection attempt runs. A Qt Sql
// connection belongs to the thread that made it: each session's connection is opened, used and
// closed in its worker thread only. The asking thread waits for each call to finish and calls
// whileWaiting every few tens of milliseconds meanwhile (to repaint its windows); an exception
// thrown by whileWaiting gives up the wait and reaches the caller, while the call itself runs to
// its end in the worker. Calls of one session run one at a time, in order.
class ThreadedBackend : public SqlBackend {
public:
    ThreadedBackend(std::shared_ptr<SqlBackend> inner, std::function<void()> whileWaiting);
    ~ThreadedBackend() override;

    std::unique_ptr<SqlSession> open(const ConnectionSettings& settings) override;
    SqlDialect dialect() const override { return inner_->dialect(); }

    const std::shared_ptr<SqlBackend>& inner() const { return inner_; }

    class Worker;

private:
    class Session;
    std::shared_ptr<SqlBackend> inner_;
    std::function<void()> whileWaiting_;
};

} // namespace platform
