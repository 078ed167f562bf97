/*
 * Prepares names and text for statements. SqlObjectName passes plain dotted names through
 * unchanged and quotes all other names, SqlColumnName always quotes, and SqlLiteralText doubles
 * single quotes.
 */
#include "dbutil/SqlNames.h"

#include "platform/sql/SqlText.h"

namespace {
bool isPartChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'$' || c == u'#';
}
} // namespace

bool IsPlainSqlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // partStart is true at the start and after each dot. So ".a", "a..b" and "a." fail, while
    // "dbo.T1" and "#tmp" pass.
    bool partStart = true;
    for (QChar c : name) {
        if (c == u'.') {
            if (partStart)
                return false;
            partStart = true;
            continue;
        }
        if (!isPartChar(c))
            return false;
        partStart = false;
    }
    return !partStart;
}

QString SqlObjectName(const QString& name)
{
    return IsPlainSqlName(name) ? name : platform::SqlText::quoteIdentifier(name);
}

QString SqlColumnName(const QString& name)
{
    return platform::SqlText::quoteIdentifier(name);
}

QString SqlLiteralText(const QString& text)
{
    QString out = text;
    return out.replace(u'\'', QStringLiteral("''"));
}
