#pragma once

#include <QString>

// Escapes for names and paths placed inside the installer's statement texts. The brackets and
// quotes around them belong to the statement texts themselves.
class SqlQuote {
public:
    // The inside of "[...]": every "]" doubled.
    static QString name(const QString& text);
    // The inside of "N'...'": every "'" doubled.
    static QString literal(const QString& text);
};
