/*
 * Applies text replacement rules stored as rows of a dataset. ReplaceByRules walks the rule rows
 * in order, turning each row's hogy code into an all-or-first choice and a letter-case choice. It
 * then hands each step to replaceText, feeding the result of one rule into the next.
 */
#include "dbutil/TextRules.h"

#include "platform/memtable/DataSet.h"

namespace {

QString replaceText(const QString& text, const QString& what, const QString& with, bool all,
                    Qt::CaseSensitivity cs)
{
    if (all) {
        QString out = text;
        return out.replace(what, with, cs);
    }
    // This replaces only the first occurrence: "a-b-c" with "-" → "+" gives "a+b-c". Text with no
    // occurrence comes back unchanged.
    const qsizetype at = text.indexOf(what, 0, cs);
    if (at < 0)
        return text;
    return text.left(at) + with + text.mid(at + what.size());
}

} // namespace

QString ReplaceByRules(const QString& text, platform::DataSet* rules)
{
    if (!rules || !rules->active())
        return text;
    QString out = text;
    platform::Field& how = rules->fieldByName(QStringLiteral("hogy"));
    platform::Field& what = rules->fieldByName(QStringLiteral("mit"));
    platform::Field& with = rules->fieldByName(QStringLiteral("mire"));
    // The rule table's cursor is moved, and afterwards it sits at eof.
    for (rules->first(); !rules->eof(); rules->next()) {
        // A null hogy counts as 0, which means the first occurrence, letter case significant.
        const qint64 hogy = how.isNull() ? 0 : how.asInteger();
        const bool all = hogy == 1 || hogy == 3;
        const Qt::CaseSensitivity cs =
            (hogy == 2 || hogy == 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString mit = what.asString();
        if (mit.isEmpty())
            mit = QStringLiteral(" ");
        out = replaceText(out, mit, with.asString(), all, cs);
    }
    return out;
}
