/*
 * Scans statement text character by character for :name parameters that stand outside literals,
 * quoted or bracketed names and comments. parameterNames, bound, toPositional and setValue all
 * build on that scan, matching names ignoring case. The other methods bracket identifiers, blank
 * out literals and comments in place, and split scripts at line-ending semicolons.
 */
#include "platform/sql/SqlText.h"

namespace platform {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QString bareName(const QString& name)
{
    return name.startsWith(u':') ? name.mid(1) : name;
}
} // namespace

std::vector<SqlText::Occurrence> SqlText::parameters(const QString& sql)
{
    std::vector<Occurrence> out;
    const int n = sql.size();
    int i = 0;
    // Called with i on the opening character, it leaves i just past the closing one, or at n when
    // the run is unterminated. E.g. in 'it''s' the doubled quote does not close the run.
    auto skipTo = [&](QChar close) {
        // skips a quoted run; a doubled closing character stays inside it
        ++i;
        while (i < n) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                return;
            }
            ++i;
        }
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            skipTo(u'\'');
        } else if (c == u'"') {
            skipTo(u'"');
        } else if (c == u'[') {
            skipTo(u']');
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A line comment ends before its CR or LF; the newline itself is scanned next.
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':') {
            // Two or more colons in a row are skipped whole, so in a::b neither colon starts a
            // parameter.
            if (i + 1 < n && sql[i + 1] == u':') {
                i += 2;
                while (i < n && sql[i] == u':')
                    ++i;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // A colon not followed by a name character yields nothing. E.g. "WHERE ID = :Id" gives
            // {11, 3, "Id"}.
            if (j > i + 1)
                out.push_back({i, j - i, sql.mid(i + 1, j - i - 1)});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

QStringList SqlText::parameterNames(const QString& sql)
{
    QStringList names;
    for (const auto& o : parameters(sql)) {
        if (!names.contains(o.name, Qt::CaseInsensitive))
            names << o.name;
    }
    return names;
}

QVariant SqlText::valueOf(const SqlParamList& params, const QString& name)
{
    const QString bare = bareName(name);
    for (const auto& [n, v] : params)
        if (n.compare(bare, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

void SqlText::setValue(SqlParamList& params, const QString& sql, const QString& name,
                       const QVariant& value)
{
    const QString bare = bareName(name);
    // The name must stand in the statement; a name present in params but not in sql still raises.
    if (!parameterNames(sql).contains(bare, Qt::CaseInsensitive))
        throw Error(QStringLiteral("A(z) '%1' paraméter nem szerepel az utasításban.").arg(bare));
    for (auto& [n, v] : params) {
        if (n.compare(bare, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    params.emplace_back(bare, value);
}

SqlParamList SqlText::bound(const QString& sql, const SqlParamList& params)
{
    SqlParamList out;
    // Only the text's own names are kept, in text order. Extra entries of params are dropped and
    // missing ones become invalid QVariants.
    for (const QString& n : parameterNames(sql))
        out.emplace_back(n, valueOf(params, n));
    return out;
}

QString SqlText::toPositional(const QString& sql, const SqlParamList& params, QVariantList* values)
{
    QString out;
    int last = 0;
    for (const auto& o : parameters(sql)) {
        // Text between parameters is copied unchanged. E.g. ":a + :a" becomes "? + ?" with a's
        // value appended twice.
        out += QStringView(sql).mid(last, o.position - last);
        out += u'?';
        last = o.position + o.length;
        if (values)
            values->append(valueOf(params, o.name));
    }
    out += QStringView(sql).mid(last);
    return out;
}

QString SqlText::quoteIdentifier(const QString& name)
{
    QString s = name;
    s.replace(u']', QLatin1String("]]"));
    return u'[' + s + u']';
}

QString SqlText::withoutLiterals(const QString& sql)
{
    QString out = sql;
    const int n = sql.size();
    int i = 0;
    auto blank = [&](int from, int to) {
        for (int k = from; k < to && k < n; ++k)
            out[k] = u' ';
    };
    while (i < n) {
        if (sql[i] == u'\'') {
            const int from = i++;
            while (i < n) {
                // A doubled quote is stepped over as a pair; the loop stops on a single closing
                // quote or at the end.
                if (sql[i] == u'\'' && !(i + 1 < n && sql[i + 1] == u'\''))
                    break;
                i += sql[i] == u'\'' ? 2 : 1;
            }
            // Blanks from the opening quote through the closing one; the k < n bound in blank
            // covers an unterminated literal.
            blank(from, ++i);
        } else if (sql[i] == u'[') {
            // bracketed names stay as they are
            ++i;
            // Bracketed names are skipped but not blanked, so a quote or dash inside [..] does not
            // start a literal or comment.
            while (i < n && !(sql[i] == u']' && !(i + 1 < n && sql[i + 1] == u']')))
                i += sql[i] == u']' ? 2 : 1;
            ++i;
        } else if (sql[i] == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const int from = i;
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r')
                ++i;
            blank(from, i);
        } else if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int to = end < 0 ? n : end + 2;
            blank(i, to);
            i = to;
        } else {
            ++i;
        }
    }
    return out;
}

QString SqlText::quoteQualifiedName(const QString& dotted)
{
    QStringList parts;
    const QString s = dotted.trimmed();
    int i = 0;
    bool wellFormed = true;
    while (wellFormed) {
        QString part;
        if (i < s.size() && s[i] == u'[') {
            // A bracketed part: up to the single "]", "]]" standing for one "]".
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == u']') {
                    if (i + 1 < s.size() && s[i + 1] == u']') {
                        part += u']';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                part += s[i++];
            }
            // A bracket without its closing one makes the whole input one plain name.
            wellFormed = closed;
        } else {
            while (i < s.size() && s[i] != u'.' && s[i] != u'[' && s[i] != u']')
                part += s[i++];
            part = part.trimmed();
            // A plain part must run to a dot or to the end; a stray bracket after it makes the
            // input malformed.
            wellFormed = i >= s.size() || s[i] == u'.';
        }
        if (!wellFormed || part.isEmpty()) {
            wellFormed = false;
            break;
        }
        parts << part;
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size())
            break;
        if (s[i] != u'.') {
            wellFormed = false;
            break;
        }
        ++i;
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    if (!wellFormed)
        return quoteIdentifier(s);
    for (QString& p : parts)
        p = quoteIdentifier(p);
    // E.g. "dbo . [a]]b]" gives the parts dbo and a]b, joined as "[dbo].[a]]b]".
    return parts.join(u'.');
}

QStringList SqlText::splitScript(const QString& script)
{
    QStringList out;
    QString statement;
    for (const QString& line : script.split(u'\n')) {
        // Comment lines are dropped before they join a statement; a "--" after code stays in it.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            // trimmed drops the trailing newline, so chopped(1) removes exactly the ending
            // semicolon.
            out << statement.trimmed().chopped(1);
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty())
        out << statement.trimmed();
    return out;
}

} // namespace platform
