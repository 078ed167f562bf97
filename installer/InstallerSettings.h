#pragma once

#include <QString>

// The maker's values the installer needs, as product settings (section "Installer" of the
// product's settings file) whose defaults are values of the maker's kind.
class InstallerSettings {
public:
    // SA password used when "config.ini" holds none (two characters).
    static QString defaultSaPassword();
    // The fixed SA password of a server type entry (0, 1, 2; eleven characters each); empty for
    // any other entry.
    static QString versionSaPassword(int serverType);
    // Product-key placeholder shown in the PIDKEY field.
    static QString productKey();
    // Seconds a connection attempt may take before it counts as failed.
    static int connectTimeout();
};
