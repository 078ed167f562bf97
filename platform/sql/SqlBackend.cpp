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
