#pragma once

#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class Dialogs;
class SqlBackend;
class SqlSession;
struct ConnectionSettings;
enum class SqlDialect;

// A server error or a failed open: carries the server's (or driver's) message text.
class SqlError : public Error {
public:
    using Error::Error;
    // serverErrors: the server's error numbers behind the text (3101, 3013, ...), when known.
    SqlError(const QString& message, QList<int> serverErrors)
        : Error(message), serverErrors_(std::move(serverErrors))
    {}
    const QList<int>& serverErrors() const { return serverErrors_; }

private:
    QList<int> serverErrors_;
};

enum class Authentication { Windows, Server };

// A connection to Microsoft SQL Server (or, in tests, to a stand-in backend).
// No connection ever prompts for a login.
class MsConnection : public QObject {
    Q_OBJECT
public:
    explicit MsConnection(QObject* parent = nullptr);
    ~MsConnection() override;

    // Server: computer name, a backslash and the instance name (or a host alone).
    // Changing the server, database or login of an open connection closes it, so that the next
    // open reaches what is set; setting the value it already has keeps it open.
    QString server() const { return server_; }
    void setServer(const QString& s) { change(server_, s); }
    QString database() const { return database_; }
    void setDatabase(const QString& d) { change(database_, d); }
    Authentication authentication() const { return authentication_; }
    void setAuthentication(Authentication a);
    QString username() const { return username_; }
    void setUsername(const QString& u) { change(username_, u); }
    QString password() const { return password_; }
    void setPassword(const QString& p) { change(password_, p); }
    int connectTimeout() const { return connectTimeout_; } // seconds
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    bool loginPrompt() const { return false; }

    // Opens with the current settings; raises SqlError on failure. Opening an open connection
    // does nothing.
    void open();
    void close();
    bool connected() const;

    // Statements run outside transactions unless one is started here.
    void startTransaction();
    void commit();
    void rollback();

    // The settings as a backend receives them.
    ConnectionSettings settings() const;

    // The backend that opens sessions; nullptr means the process-wide default.
    void setBackend(std::shared_ptr<SqlBackend> backend);
    std::shared_ptr<SqlBackend> backend() const;
    // The dialect of the backend's server (SQL Server unless the backend says otherwise).
    SqlDialect dialect() const;

    // Where the statement display of queries on this connection shows statements.
    void setDialogs(Dialogs* d) { dialogs_ = d; }
    Dialogs* dialogs() const { return dialogs_; }
    // The dialogs of connections that have none of their own: what the provider returns.
    static void setDefaultDialogsProvider(std::function<Dialogs*()> provider);
    // This connection's dialogs, or the default ones; nullptr when there are neither.
    Dialogs* effectiveDialogs() const;

    // The open session (nullptr when closed). For queries, tables and commands.
    SqlSession* session() const { return session_.get(); }

signals:
    void afterDisconnect();

private:
    void change(QString& setting, const QString& value);

    QString server_, database_, username_, password_;
    Authentication authentication_ = Authentication::Server;
    int connectTimeout_ = 15;
    std::shared_ptr<SqlBackend> backend_;
    std::unique_ptr<SqlSession> session_;
    Dialogs* dialogs_ = nullptr;
};

} // namespace platform
