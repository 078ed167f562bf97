#include "platform/sql/ThreadedBackend.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace platform {

namespace {
// How long the asking thread waits between two calls of whileWaiting.
constexpr int kWaitSliceMs = 30;
} // namespace

// One thread with a queue of calls, run in order.
class ThreadedBackend::Worker {
public:
    explicit Worker(std::function<void()> whileWaiting) : whileWaiting_(std::move(whileWaiting))
    {
        thread_ = std::thread([queue = queue_] { queue->run(); });
    }

    // Ends the thread after the calls already queued. The thread is joined unless a wait for it
    // was given up (then a call may still run for long: the thread ends on its own).
    ~Worker()
    {
        queue_->post({});
        if (abandoned_)
            thread_.detach();
        else
            thread_.join();
    }

    // Runs fn in the worker and waits for its result (or its exception).
    template <typename Fn> auto call(Fn fn) -> decltype(fn())
    {
        using R = decltype(fn());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        queue_->post([task] { (*task)(); });
        try {
            while (result.wait_for(std::chrono::milliseconds(kWaitSliceMs)) !=
                   std::future_status::ready) {
                if (whileWaiting_)
                    whileWaiting_();
            }
        } catch (...) {
            abandoned_ = true;
            throw;
        }
        return result.get();
    }

    // Queues fn without waiting for it.
    void post(std::function<void()> fn) { queue_->post(std::move(fn)); }

private:
    // The calls waiting for the thread; shared with the thread, which may outlive the Worker.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> calls; // an empty call ends the thread

        void post(std::function<void()> fn)
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                calls.push_back(std::move(fn));
            }
            wake.notify_one();
        }
        void run()
        {
            while (true) {
                std::function<void()> fn;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait(lock, [this] { return !calls.empty(); });
                    fn = std::move(calls.front());
                    calls.pop_front();
                }
                if (!fn)
                    return;
                fn();
            }
        }
    };

    std::function<void()> whileWaiting_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    bool abandoned_ = false;
    std::thread thread_;
};

// A session whose every call runs in its worker thread.
class ThreadedBackend::Session : public SqlSession {
public:
    Session(std::shared_ptr<Worker> worker, std::unique_ptr<SqlSession> inner)
        : worker_(std::move(worker)), inner_(std::move(inner))
    {}
    ~Session() override
    {
        // The connection is closed in the thread that opened it.
        SqlSession* inner = inner_.release();
        worker_->post([inner] { delete inner; });
    }

    SqlResultSet execute(const QString& sql, const SqlParamList& params, bool wantRows) override
    {
        // The inner session, not this one, is captured: a call whose wait was given up may run
        // on after this session is gone; the inner one is deleted only after it.
        SqlSession* s = inner_.get();
        return worker_->call(
            [s, sql, params, wantRows] { return s->execute(sql, params, wantRows); });
    }
    QStringList primaryKey(const QString& table) override
    {
        SqlSession* s = inner_.get();
        return worker_->call([s, table] { return s->primaryKey(table); });
    }
    void beginTransaction() override
    {
        SqlSession* s = inner_.get();
        worker_->call([s] { s->beginTransaction(); });
    }
    void commit() override
    {
        SqlSession* s = inner_.get();
        worker_->call([s] { s->commit(); });
    }
    void rollback() override
    {
        SqlSession* s = inner_.get();
        worker_->call([s] { s->rollback(); });
    }

private:
    std::shared_ptr<Worker> worker_;
    std::unique_ptr<SqlSession> inner_;
};

ThreadedBackend::ThreadedBackend(std::shared_ptr<SqlBackend> inner,
                                 std::function<void()> whileWaiting)
    : inner_(std::move(inner)), whileWaiting_(std::move(whileWaiting))
{}

ThreadedBackend::~ThreadedBackend() = default;

std::unique_ptr<SqlSession> ThreadedBackend::open(const ConnectionSettings& settings)
{
    auto worker = std::make_shared<Worker>(whileWaiting_);
    std::shared_ptr<SqlBackend> inner = inner_;
    std::unique_ptr<SqlSession> session =
        worker->call([inner, settings] { return inner->open(settings); });
    return std::make_unique<Session>(std::move(worker), std::move(session));
}

} // namespace platform
