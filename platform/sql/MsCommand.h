#pragma once

#include "platform/sql/MsConnection.h"

#include <QObject>
#include <QVariant>
#include <utility>
#include <vector>

namespace platform {

// A statement that returns no rows, executed on demand.
class MsCommand : public QObject {
    Q_OBJECT
public:
    explicit MsCommand(QObject* parent = nullptr);

    MsConnection* connection() const { return connection_; }
    void setConnection(MsConnection* c) { connection_ = c; }
    QString commandText() const { return text_; }
    void setCommandText(const QString& text);
    // Seconds the statement may run; 0: no limit.
    int commandTimeout() const { return timeout_; }
    void setCommandTimeout(int seconds) { timeout_ = seconds; }

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // Runs the statement to its end (opening the connection when needed); raises SqlError.
    void execute();

private:
    MsConnection* connection_ = nullptr;
    QString text_;
    int timeout_ = 0;
    std::vector<std::pair<QString, QVariant>> params_;
};

} // namespace platform
