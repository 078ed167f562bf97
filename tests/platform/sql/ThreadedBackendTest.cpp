// Sessions of another backend run in worker threads while the asking thread keeps calling back
// (to repaint its windows).
#include "platform/sql/ThreadedBackend.h"
#include "platform/sql/MsConnection.h"
#include "platform/sql/MsQuery.h"
#include "platform/sql/SqliteBackend.h"

#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace platform;

namespace {

// A backend whose statements wait until the test opens the gate, and which notes the thread of
// every call.
class GateBackend : public SqlBackend {
public:
    struct Record {
        std::mutex mutex;
        QList<QThread*> openThreads, executeThreads, closeThreads;
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::promise<void> closed;
    };

    class Session : public SqlSession {
    public:
        explicit Session(std::shared_ptr<Record> r) : r_(std::move(r)) {}
        ~Session() override
        {
            {
                const std::lock_guard<std::mutex> lock(r_->mutex);
                r_->closeThreads << QThread::currentThread();
            }
            r_->closed.set_value();
        }
        SqlResultSet execute(const QString& sql, const SqlParamList&, bool) override
        {
            {
                const std::lock_guard<std::mutex> lock(r_->mutex);
                r_->executeThreads << QThread::currentThread();
            }
            r_->opened.wait();
            if (sql == "FAIL")
                throw SqlError("Server: nem sikerült");
            SqlResultSet rs;
            rs.hasRows = true;
            rs.rows.push_back({QVariant(sql)});
            return rs;
        }
        void beginTransaction() override {}
        void commit() override {}
        void rollback() override {}

    private:
        std::shared_ptr<Record> r_;
    };

    std::unique_ptr<SqlSession> open(const ConnectionSettings&) override
    {
        const std::lock_guard<std::mutex> lock(record->mutex);
        record->openThreads << QThread::currentThread();
        return std::make_unique<Session>(record);
    }

    std::shared_ptr<Record> record = std::make_shared<Record>();
};

TEST(ThreadedBackend, AStatementRunsInTheWorkerWhileTheCallerIsCalledBack)
{
    auto gate = std::make_shared<GateBackend>();
    int callbacks = 0;
    ThreadedBackend backend(gate, [&] {
        // The statement is under way and waits: the caller is free meanwhile.
        if (++callbacks == 3)
            gate->record->gate.set_value();
    });
    {
        std::unique_ptr<SqlSession> session = backend.open({});
        const SqlResultSet rs = session->execute("RESTORE DATABASE x", {}, true);
        ASSERT_EQ(rs.rows.size(), 1u);
        EXPECT_EQ(rs.rows[0][0].toString(), "RESTORE DATABASE x");
        EXPECT_GE(callbacks, 3);
        EXPECT_THROW(session->execute("FAIL", {}, false), SqlError);
    }
    const auto& r = *gate->record;
    ASSERT_EQ(r.openThreads.size(), 1);
    EXPECT_NE(r.openThreads[0], QThread::currentThread());
    // The connection is opened, used and closed in one thread of its own.
    EXPECT_EQ(r.executeThreads, QList<QThread*>({r.openThreads[0], r.openThreads[0]}));
    EXPECT_EQ(r.closeThreads, QList<QThread*>({r.openThreads[0]}));
}

// The asking side gives up the wait (the operator abandoned the step): the exception reaches the
// caller at once, and the statement still ends, with its connection closed, in the worker.
TEST(ThreadedBackend, AGivenUpWaitReachesTheCallerAndTheStatementEndsInTheWorker)
{
    auto gate = std::make_shared<GateBackend>();
    struct GiveUp {};
    ThreadedBackend backend(gate, [] { throw GiveUp{}; });
    std::unique_ptr<SqlSession> session = backend.open({}); // returns before any callback
    EXPECT_THROW(session->execute("RESTORE DATABASE x", {}, false), GiveUp);
    session.reset(); // does not wait for the running statement
    std::future<void> closed = gate->record->closed.get_future();
    EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    gate->record->gate.set_value();
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// A real Qt Sql connection (SQLite) made in the worker thread works through the usual classes.
TEST(ThreadedBackend, QtSqlConnectionsWorkThroughTheConnectionAndQueryClasses)
{
    auto sqlite = std::make_shared<SqliteBackend>();
    auto threaded = std::make_shared<ThreadedBackend>(sqlite, [] {});
    MsConnection c;
    c.setBackend(threaded);
    c.setDatabase("merkant");
    MsQuery q;
    q.setConnection(&c);
    for (const char* statement :
         {"CREATE TABLE T (A INTEGER, B TEXT)", "INSERT INTO T VALUES (1, 'egy')"}) {
        q.setSQL(statement);
        q.execSQL();
    }
    q.setSQL("SELECT B FROM T WHERE A = 1");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("B").asString(), "egy");
    q.close();
    q.setSQL("SELECT * FROM NINCS");
    try {
        q.open();
        ADD_FAILURE() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("NINCS")) << e.message().toStdString();
    }
    q.close();
    c.close();
}

} // namespace
