/*
 * Holds the settings for one SQL Server connection and owns at most one open session, created by
 * the assigned backend or the process-wide default. Changing a setting and close both drop the
 * session, and close then emits afterDisconnect so that queries bound to the connection close too.
 * Transaction calls go straight to the session. Statement display dialogs fall back to a
 * process-wide provider.
 */
#include "platform/sql/MsConnection.h"

#include "platform/sql/SqlBackend.h"

namespace platform {

namespace {
std::function<Dialogs*()>& dialogsProvider()
{
    // A function-local static exists before first use, whatever order static objects in other
    // translation units are initialised in.
    static std::function<Dialogs*()> provider;
    return provider;
}
} // namespace

MsConnection::MsConnection(QObject* parent) : QObject(parent) {}
MsConnection::~MsConnection() = default;

ConnectionSettings MsConnection::settings() const
{
    ConnectionSettings s;
    s.server = server_;
    s.database = database_;
    s.authentication = authentication_;
    s.username = username_;
    s.password = password_;
    s.connectTimeout = connectTimeout_;
    return s;
}

void MsConnection::change(QString& setting, const QString& value)
{
    if (setting == value)
        return;
    setting = value;
    close();
}

void MsConnection::setAuthentication(Authentication a)
{
    if (authentication_ == a)
        return;
    authentication_ = a;
    close();
}

void MsConnection::open()
{
    // Opening again would replace the live session and lose any transaction started on it.
    if (session_)
        return;
    std::shared_ptr<SqlBackend> b = backend_ ? backend_ : SqlBackend::defaultBackend();
    session_ = b->open(settings());
    if (!session_)
        throw SqlError(QStringLiteral("A kapcsolat nem jött létre."));
}

void MsConnection::close()
{
    if (!session_)
        return;
    session_.reset();
    // Emitted only when a session actually existed, so repeated close calls notify once.
    emit afterDisconnect();
}

bool MsConnection::connected() const
{
    return session_ != nullptr;
}

void MsConnection::startTransaction()
{
    // Opening first lets a transaction start on a closed connection.
    open();
    session_->beginTransaction();
}

void MsConnection::commit()
{
    if (!session_)
        throw SqlError(QStringLiteral("Nincs nyitott kapcsolat."));
    session_->commit();
}

void MsConnection::rollback()
{
    if (!session_)
        throw SqlError(QStringLiteral("Nincs nyitott kapcsolat."));
    session_->rollback();
}

void MsConnection::setBackend(std::shared_ptr<SqlBackend> backend)
{
    backend_ = std::move(backend);
}

std::shared_ptr<SqlBackend> MsConnection::backend() const
{
    return backend_;
}

SqlDialect MsConnection::dialect() const
{
    const std::shared_ptr<SqlBackend> b = backend_ ? backend_ : SqlBackend::defaultBackend();
    return b ? b->dialect() : SqlDialect::SqlServer;
}

void MsConnection::setDefaultDialogsProvider(std::function<Dialogs*()> provider)
{
    dialogsProvider() = std::move(provider);
}

Dialogs* MsConnection::effectiveDialogs() const
{
    if (dialogs_)
        return dialogs_;
    return dialogsProvider() ? dialogsProvider()() : nullptr;
}

} // namespace platform
