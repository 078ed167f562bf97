#include "platform/sql/MsConnection.h"

namespace platform {

// Placeholder until the backends arrive: every open fails.
class SqlSession {
public:
    virtual ~SqlSession() = default;
};
class SqlBackend {
public:
    virtual ~SqlBackend() = default;
};

MsConnection::MsConnection(QObject* parent) : QObject(parent) {}
MsConnection::~MsConnection() = default;

void MsConnection::open()
{
    throw SqlError("No SQL backend is available.");
}

void MsConnection::close()
{
    session_.reset();
}

bool MsConnection::connected() const
{
    return session_ != nullptr;
}

void MsConnection::setBackend(std::shared_ptr<SqlBackend> backend)
{
    backend_ = std::move(backend);
}

std::shared_ptr<SqlBackend> MsConnection::backend() const
{
    return backend_;
}

} // namespace platform
