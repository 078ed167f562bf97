/*
 * Each function doubles the one closing delimiter of its context in a copy of the text, so that a
 * name or path cannot close its bracket or quote early. The input is left unchanged.
 */
#include "installer/SqlQuote.h"

QString SqlQuote::name(const QString& text)
{
    QString s = text;
    return s.replace(u']', QStringLiteral("]]"));
}

QString SqlQuote::literal(const QString& text)
{
    QString s = text;
    return s.replace(u'\'', QStringLiteral("''"));
}
