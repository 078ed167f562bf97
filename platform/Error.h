#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// The family's errors travel as exceptions carrying a message text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace platform
