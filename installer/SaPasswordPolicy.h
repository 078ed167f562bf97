#pragma once

#include <QString>

// SQL Server's complexity policy for the SA password that its setup enforces in mixed mode: at
// least 8 and at most 128 characters, characters of at least three of the four kinds (upper-case
// letters, lower-case letters, digits 0-9, other characters such as ! $ # %), and not containing
// the login name "sa" in any letter case.
class SaPasswordPolicy {
public:
    static constexpr int kMinLength = 8;
    static constexpr int kMaxLength = 128;

    // What the password lacks, as one Hungarian sentence with a line (CR) per missing property;
    // empty when it meets the policy.
    static QString missing(const QString& password, const QString& login = QStringLiteral("sa"));
    // Whether the setup checks the SA password at all (SQL Server authentication, mixed mode).
    static bool applies(const QString& securityMode);
};
