/*
 * Checks an SA password against the server's complexity rules and collects each unmet rule as a
 * Hungarian phrase. The phrases are joined into one message, and an empty result means the
 * password passes. applies decides from the security mode text whether the check is needed at all,
 * ignoring case and surrounding blanks.
 */
#include "installer/SaPasswordPolicy.h"

#include <QStringList>

bool SaPasswordPolicy::applies(const QString& securityMode)
{
    return securityMode.trimmed().compare(QStringLiteral("SQL"), Qt::CaseInsensitive) == 0;
}

QString SaPasswordPolicy::missing(const QString& password, const QString& login)
{
    QStringList wants;
    // Length counts code points rather than UTF-16 units, so a character outside the Basic
    // Multilingual Plane counts as one.
    const int length = static_cast<int>(password.toUcs4().size());
    if (length < kMinLength)
        wants << QStringLiteral("legalább %1 karakter hosszú legyen (most %2)")
                     .arg(kMinLength)
                     .arg(length);
    if (length > kMaxLength)
        wants << QStringLiteral("legfeljebb %1 karakter hosszú legyen").arg(kMaxLength);

    bool upper = false, lower = false, digit = false, other = false;
    // Each code point falls into at most one class, tested in this order: ASCII digit, upper case,
    // lower case, then non-letter. A letter that is neither upper nor lower case counts toward no
    // class.
    for (const char32_t c : password.toUcs4()) {
        if (c >= U'0' && c <= U'9')
            digit = true;
        else if (QChar::isUpper(c))
            upper = true;
        else if (QChar::isLower(c))
            lower = true;
        else if (!QChar::isLetter(c))
            other = true;
    }
    // At least three of the four classes are needed. "abcDEF12" has lower case, upper case and
    // digits, so it passes. "abcdefgh1" has only two classes, so upper case and punctuation are
    // reported as absent.
    if (int(upper) + int(lower) + int(digit) + int(other) < 3) {
        QStringList absent;
        if (!upper)
            absent << QStringLiteral("nagybetű");
        if (!lower)
            absent << QStringLiteral("kisbetű");
        if (!digit)
            absent << QStringLiteral("számjegy");
        if (!other)
            absent << QStringLiteral("írásjel");
        wants << QStringLiteral("a nagybetű, kisbetű, számjegy és írásjel közül legalább háromféle "
                                "legyen benne (hiányzik: ") +
                     absent.join(QStringLiteral(", ")) + u')';
    }
    // The match ignores case, so with the default login "sa" a password such as "Sample#123" is
    // refused. An empty login skips this rule.
    if (!login.isEmpty() && password.contains(login, Qt::CaseInsensitive))
        wants << QStringLiteral("ne tartalmazza a(z) \"") + login +
                     QStringLiteral("\" bejelentkezési nevet");
    if (wants.isEmpty())
        return {};
    // One sentence, a line per missing property, so that the dialog stays narrow.
    return QStringLiteral("Az SA jelszó nem felel meg az SQL Server jelszószabályának:\r") +
           wants.join(QStringLiteral(",\r")) + u'.';
}
