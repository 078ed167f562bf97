#include "platform/os/FileMask.h"

#include <vector>

namespace platform {

namespace {

// Mask elements after Windows' rewriting of a mask for a directory search.
enum Op : char16_t {
    Star = 0xF000,    // '*': any run of characters
    DosStar,          // '*' before '.': any run that does not pass the name's last point
    DosQm,            // '?': one character, or nothing at a point or at the end of the name
    DosDot,           // '.' before a wildcard or at the end: a point, or nothing at the end
    LiteralBase = 0,  // anything else is a literal (case-folded) character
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

class Matcher {
public:
    Matcher(const QString& name, std::vector<Element> expr)
        : expr_(std::move(expr)), n_(name.size()), lastDot_(name.lastIndexOf(u'.')),
          memo_((name.size() + 1) * (expr_.size() + 1), -1)
    {
        folded_.reserve(name.size());
        for (const QChar c : name)
            folded_.push_back(QString(c).toCaseFolded());
        raw_ = name;
    }

    bool run() { return match(0, 0); }

private:
    bool match(qsizetype i, size_t j)
    {
        signed char& memo = memo_[i * (expr_.size() + 1) + j];
        if (memo >= 0)
            return memo;
        memo = compute(i, j) ? 1 : 0;
        return memo;
    }

    bool compute(qsizetype i, size_t j)
    {
        if (j == expr_.size())
            return i == n_;
        const Element& e = expr_[j];
        switch (e.op) {
        case Star:
            return match(i, j + 1) || (i < n_ && match(i + 1, j));
        case DosStar:
            return match(i, j + 1) || (i < n_ && (lastDot_ < 0 || i < lastDot_) && match(i + 1, j));
        case DosQm:
            if (i < n_ && raw_[i] != u'.')
                return match(i + 1, j + 1);
            // At a point or at the end: the run of '?' matches nothing.
            while (j < expr_.size() && expr_[j].op == DosQm)
                ++j;
            return match(i, j);
        case DosDot:
            if (i < n_ && raw_[i] == u'.')
                return match(i + 1, j + 1);
            return i == n_ && match(i, j + 1);
        default:
            return i < n_ && folded_[i] == e.literal && match(i + 1, j + 1);
        }
    }

    std::vector<Element> expr_;
    qsizetype n_;
    qsizetype lastDot_;
    QString raw_;
    std::vector<QString> folded_;
    std::vector<signed char> memo_;
};

} // namespace

bool matchesFileMask(const QString& name, const QString& mask)
{
    if (mask.isEmpty())
        return name.isEmpty();
    if (mask == u"*" || mask == u"*.*")
        return true;
    return Matcher(name, compile(mask)).run();
}

bool hasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

} // namespace platform
