#pragma once

#include <QString>
#include <QStringList>

// The sample program's command line and the connection it runs on.

// The command line: "--server NAME" (a SQL Server, computer name and instance) and
// "--database NAME" are recorded in config.ini before the start; "--help" prints the usage.
struct MintaParancssor {
    bool help = false;
    QString server;
    QString database;
    QString error; // not empty: the command line was refused, with this text

    static MintaParancssor Parse(const QStringList& arguments); // without the program's own path
    static QString Usage();
};

// The server name of config.ini's "DATABASE" section that selects the embedded database; its
// PARAM1 is then the database file, relative to the program folder or absolute.
extern const QString BeagyazottSzerver; // "SQLITE"

// The connection of the "DATABASE" section (Param0 ... Param4 after ConfigRead).
struct MintaKapcsolat {
    bool beagyazott = true;
    QString fajl; // embedded: the database file's absolute path
    QString server, database, authentication, username, password;
};

// config.ini's "DATABASE" section made ready: on the first start it names the embedded database
// ("SQLITE", "db" + separator + "merkant-minta.sqlite", "AUSERVER"); "--server" and "--database"
// replace PARAM0 and PARAM1 (a server without a database of its own takes "merkant"). Then the
// section is read. Raises platform::Error when config.ini cannot be written.
MintaKapcsolat MintaKonfiguracio(const MintaParancssor& parancssor);
