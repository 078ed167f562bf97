#pragma once

#include "transfer/UpdateRules.h"

#include <QString>
#include <QStringList>

class FtpSteps;
class TransferContext;

namespace platform {
class Progress;
}

// The program update: the newest package of the program from the maker's FTP server with the
// change information (the kind "DOWNLOAD"), or the check of the web server's version (the kind
// "CHECK"); the change information page's text.
class ProgramUpdate {
public:
    ProgramUpdate(TransferContext& context, FtpSteps& ftp);

    // The program being updated, the server folder of its change information and the update mode.
    QString FProgramName, FTxtPath, FUpdateMode;
    // Chosen package; whether the operator already agreed to fetch it.
    PackageChoice chosen;
    bool confirmed = false;

    bool Frissites(const QString& kind);
    bool UjVerzioKereses();
    bool UjVerzioLetoltes();
    bool ValtozasiInfoLetoltes();
    // Fetches one file through its own connection in active mode, with its own progress display.
    bool FtpFileLetoltes(const QString& server, const QString& user, const QString& password,
                         int port, const QString& folder, const QString& fileName,
                         const QString& localPath, platform::Progress* bar);
    // Loads the change information of the program into the page's two parts.
    void UpdateTxtBetoltes();

private:
    // The two kinds: true when a package was fetched, or when the web server names a newer
    // version.
    bool downloadPackage();
    bool checkVersion();

    TransferContext& c_;
    FtpSteps& ftp_;
    QStringList changeInfoBuffer_;
};
