#pragma once

#include "transfer/FtpSteps.h"
#include "transfer/ListRunner.h"
#include "transfer/ProgramUpdate.h"
#include "transfer/SingleOperations.h"
#include "transfer/TransferContext.h"

#include <QString>

// The transfer window's logic without the window: the context its four pieces share (the list
// runner, the FTP steps, the update process and the single operations) and the window's creation,
// showing and activation. The family's entry points are runner.MuveletFuttat and
// single.FtpMuvelet. Pauses go through the Waiter, questions
// through the message dialog, the idle counter through a repeating timer; the window is reached
// through TransferView.
class GlobalFtpLogic : public TransferContext {
public:
    GlobalFtpLogic();

    FtpSteps ftp;
    ProgramUpdate update;
    SingleOperations single;
    ListRunner runner;

    // The first command-line argument stored at creation: a list file to run once.
    QString FListFile;

    // Creation: both lists, stored argument. Raises platform::Error when the lists fail.
    void FormCreate(const QString& firstArgument);
    // The window is shown.
    void FormShow();
    // Runs the list file named at creation, once. False when that file could not be read as an
    // operation list (the operator was told; nothing ran).
    bool FormActivate();

private:
    bool handedOver_ = false; // started with a list file: its records name their servers
};
