#pragma once

#include <QString>

// The wizard's fields that the vendor's setup program is told, as texts.
struct SetupFields {
    int serverType = 0; // 0: SQL Server 2005; 1, 2: SQL Server 2014, 2019
    QString setupPath;  // the setup program
    QString productKey; // PIDKEY
    QString addLocal;   // features to add
    QString instanceName;
    QString securityMode;
    QString saPassword;
    QString protocols; // DISABLENETWORKPROTOCOLS
    QString remove;    // features to remove
};

// Command lines that run the vendor's SQL Server Express setup unattended through the command
// interpreter's start command, which waits for the setup itself. Values holding a blank, a double
// quote or a metacharacter of the command interpreter (& | < > ^ and parentheses) are quoted by the
// Windows rules, so that the interpreter neither splits nor acts on them; a quoted program path
// gets the start command's empty window title so that it is not taken as the title.
class SetupCommands {
public:
    // The install command. maskPassword: the SA password is replaced by asterisks (for showing).
    static QString install(const SetupFields& f, bool maskPassword = false);
    // The removal command.
    static QString remove(const SetupFields& f);
    // What stands for the SA password in a shown command.
    static QString passwordMask();
    // The command interpreter replaces "%name%" by a variable's value even inside quotes, and no
    // escape works on its command line: a value holding "%" could not reach the setup program as
    // typed. Returns the message that refuses the first such field, empty when every value is fit.
    static QString refusal(const SetupFields& f);

private:
    static QString startPrefix(const QString& setupPath);
    static QString value(const QString& text);
};
