#pragma once

#include <QString>

class FtpSteps;
class SingleOperations;
class TransferContext;

// The list runner: runs every record of the operation list in order, records each step in the
// status list and ends with the connection closed and the window closed or kept for the errors.
// It can hand the list to the separate transfer program instead.
class ListRunner {
public:
    ListRunner(TransferContext& context, FtpSteps& ftp, SingleOperations& single);

    // Name of the separate transfer program in the program folder.
    static QString TransferProgramFile();

    // The current connection of the runner (server and user), empty when none.
    QString currentServer, currentUser;

    void MuveletFuttat(const QString& mode, bool separate, bool clearList, bool minimized);

private:
    void handOver();
    void runRecords();
    void KapcsolatBontas();
    bool connectStep();
    void runFtpRecord();
    bool FileAtvitel(const QString& fileName);
    bool FrissitesKereses(const QString& fileName, QString& packageName);
    void runHttpRecord();
    QString fetchFromWebServer(const QString& fileName);

    TransferContext& c_;
    FtpSteps& ftp_;
    SingleOperations& single_;
};
