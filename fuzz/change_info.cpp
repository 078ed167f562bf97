// Change information texts: the lines of any text join back to it (line breaks normalised), the
// split by version puts every line on exactly one side in its order, and a newer own version
// never shows more lines as newer.
#include "FuzzSupport.h"

#include "platform/text/Cp1250.h"
#include "transfer/UpdateRules.h"

namespace {

// Whether a and b interleave to whole in order (each line goes to exactly one side).
bool interleaves(const QStringList& whole, const QStringList& a, const QStringList& b,
                 const QList<bool>& toA)
{
    if (whole.size() != a.size() + b.size() || toA.size() != whole.size())
        return false;
    int i = 0, j = 0;
    for (int k = 0; k < whole.size(); ++k) {
        const QString& expected = toA[k] ? a.value(i++) : b.value(j++);
        if (expected != whole[k])
            return false;
    }
    return true;
}

// Which side each line took, told by splitting the growing prefix: a line's side depends only
// on the lines before it.
QList<bool> sides(const QStringList& lines, const QString& own)
{
    QList<bool> out;
    QStringList prefix;
    qsizetype upperBefore = 0;
    for (const QString& l : lines) {
        prefix << l;
        QStringList upper, lower;
        SplitChangeInfo(prefix, own, upper, lower);
        out << (upper.size() > upperBefore);
        upperBefore = upper.size();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line of the input is the own version code; the rest is the file.
    const QByteArray input = fuzz::bytes(data, size);
    const int nl = input.indexOf('\n');
    const QString own = platform::fromCp1250(nl < 0 ? input : input.left(nl)).left(8);
    const QString text = platform::fromCp1250(nl < 0 ? QByteArray() : input.mid(nl + 1));

    const QStringList lines = ChangeInfoLines(text);
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString joined = lines.join(u'\n');
    if (normal.endsWith(u'\n'))
        joined += u'\n';
    FUZZ_CHECK(joined == normal);

    if (lines.size() > 64)
        return 0; // the side-by-side check below is quadratic
    QStringList upper, lower;
    SplitChangeInfo(lines, own, upper, lower);
    FUZZ_CHECK(interleaves(lines, upper, lower, sides(lines, own)));

    // A later own version (the code with "~" appended sorts after it) never sees more lines
    // as newer, and every line it sees as newer is newer for the earlier version too.
    QStringList upper2, lower2;
    SplitChangeInfo(lines, own + QStringLiteral("~"), upper2, lower2);
    FUZZ_CHECK(upper2.size() <= upper.size());
    int k = 0;
    for (const QString& l : upper2) {
        while (k < upper.size() && upper[k] != l)
            ++k;
        FUZZ_CHECK(k < upper.size());
        ++k;
    }
    return 0;
}
