#include "platform/os/FileMask.h"

#include <vector>

namespace platform {

namespace {

// Mask elements after Windows' rewriting of a mask for a directory search.
enum Op : char16_t {
    Star = 0xF000,   // '*': any run of characters
    DosStar,         // '*' before '.': any run that does not pass the name's last point
    DosQm,           // '?': one character, or nothing at a point or at the end of the name
    DosDot,          // '.' before a wildcard or at the end: a point, or nothing at the end
    LiteralBase = 0, // anything else is a literal (case-folded) character
};

struct Element {
    char16_t op;
    QString literal; // one folded character (folding may give more than one code unit)
};

std::vector<Element> compile(const QString& mask)
{
    std::vector<Element> out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        const QChar next = i + 1 < mask.size() ? mask[i + 1] : QChar();
        if (c == u'?') {
            out.push_back({DosQm, {}});
        } else if (c == u'*') {
            out.push_back({next == u'.' ? char16_t(DosStar) : char16_t(Star), {}});
        } else if (c == u'.' && (next == u'?' || next == u'*' || next.isNull())) {
            out.push_back({DosDot, {}});
        } else {
            out.push_back({LiteralBase, QString(c).toCaseFolded()});
        }
    }
    return out;
}

// Whether name[i..] matches expr[j..], filled from the ends backwards so that any length of name
// runs without recursion.
bool matchCompiled(const QString& name, const std::vector<Element>& expr)
{
    const qsizetype n = name.size();
    const size_t m = expr.size();
    const qsizetype lastDot = name.lastIndexOf(u'.');
    std::vector<QString> folded;
    folded.reserve(n);
    for (const QChar c : name)
        folded.push_back(QString(c).toCaseFolded());

    std::vector<char> table((n + 1) * (m + 1), 0);
    const auto at = [&](qsizetype i, size_t j) -> char& { return table[i * (m + 1) + j]; };
    for (qsizetype i = n; i >= 0; --i) {
        at(i, m) = i == n;
        for (size_t j = m; j-- > 0;) {
            const Element& e = expr[j];
            bool ok = false;
            switch (e.op) {
            case Star:
                ok = at(i, j + 1) || (i < n && at(i + 1, j));
                break;
            case DosStar:
                // Never runs past the name's last point.
                ok = at(i, j + 1) || (i < n && (lastDot < 0 || i < lastDot) && at(i + 1, j));
                break;
            case DosQm:
                if (i < n && name[i] != u'.') {
                    ok = at(i + 1, j + 1);
                } else {
                    // At a point or at the end: the whole run of '?' matches nothing.
                    size_t k = j;
                    while (k < m && expr[k].op == DosQm)
                        ++k;
                    ok = at(i, k);
                }
                break;
            case DosDot:
                ok = (i < n && name[i] == u'.') ? bool(at(i + 1, j + 1)) : (i == n && at(i, j + 1));
                break;
            default:
                ok = i < n && folded[i] == e.literal && at(i + 1, j + 1);
                break;
            }
            at(i, j) = ok;
        }
    }
    return at(0, 0);
}

} // namespace

bool matchesFileMask(const QString& name, const QString& mask)
{
    if (mask.isEmpty())
        return name.isEmpty();
    if (mask == u"*" || mask == u"*.*")
        return true;
    return matchCompiled(name, compile(mask));
}

bool hasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

} // namespace platform
