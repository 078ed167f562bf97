/*
 * Holds the process-wide default backend, made as an ODBC one on first request, and runs an INSERT
 * with its reselect as one batch.
 */
#include "platform/sql/SqlBackend.h"

#include "platform/sql/OdbcBackend.h"

namespace platform {

namespace {
std::shared_ptr<SqlBackend>& current()
{
    static std::shared_ptr<SqlBackend> backend;
    return backend;
}
} // namespace

SqlResultSet SqlSession::insertRow(const QString& insert, const RowSelect& reselect,
                                   const SqlParamList& params)
{
    if (!reselect)
        return execute(insert, params, false);
    // A CR joins the two statements into one batch; only its SELECT gives rows, and they are read
    // because wantRows is true.
    return execute(insert + u'\r' + reselect(QStringLiteral("SCOPE_IDENTITY()")), params, true);
}

std::shared_ptr<SqlBackend> SqlBackend::defaultBackend()
{
    if (!current())
        current() = std::make_shared<OdbcBackend>();
    return current();
}

void SqlBackend::setDefaultBackend(std::shared_ptr<SqlBackend> backend)
{
    current() = std::move(backend);
}

} // namespace platform
