/*
 * Makes strings fit for XML 1.0. XmlName keeps the characters a name may hold, turns the others
 * into "_" and makes sure the name starts with a letter or "_". XmlText copies the text only when
 * needed, replacing characters a reader would reject with U+FFFD while keeping valid surrogate
 * pairs.
 */
#include "export/XmlText.h"

namespace {

bool nameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool nameChar(QChar c)
{
    return nameStart(c) || c.isDigit() || c == u'-' || c == u'.' ||
           c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining;
}

bool allowed(char16_t c)
{
    // The range still includes the surrogates, so both callers reject them separately.
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0xFFFE);
}

} // namespace

QString XmlName(const QString& name, const QString& fallback)
{
    if (name.isEmpty())
        return fallback;
    QString out;
    out.reserve(name.size() + 1);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A whole pair becomes a single "_", so the name is one unit shorter than the input there.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            out += u'_'; // letters beyond the basic plane are kept out of names
            ++i;
            continue;
        }
        out += nameChar(c) && !c.isSurrogate() ? c : QChar(u'_');
    }
    // out is never empty here, because an empty name returned the fallback above.
    if (!nameStart(out.front()))
        out.prepend(u'_');
    return out;
}

QString XmlText(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    qsizetype i = 0;
    // Scans for the first character that needs changing; the copy below starts fixing from that
    // point.
    while (i < n && allowed(p[i].unicode()) && !p[i].isSurrogate())
        ++i;
    if (i == n)
        return text; // the common case: nothing to change, no copy
    QString out = text;
    for (; i < n; ++i) {
        const char16_t c = out[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(out[i + 1].unicode())) {
            ++i; // a pair: a character beyond the basic plane, allowed
            continue;
        }
        // A lone surrogate, including a high one at the very end, becomes U+FFFD.
        if (!allowed(c) || QChar::isSurrogate(c))
            out[i] = QChar(0xFFFD);
    }
    return out;
}
