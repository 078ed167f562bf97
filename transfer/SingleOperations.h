#pragma once

#include <QString>
#include <QStringList>

class FtpSteps;
class TransferContext;
class ProgramUpdate;

// The single-operation entry of the transfer window: it prepares the window for one of seven
// modes and runs or shows it (a program update, one upload, one download, the update mode
// choice, the update category choice, the change information view, a version check), and the
// buttons of the settings and change information pages.
class SingleOperations {
public:
    SingleOperations(TransferContext& context, FtpSteps& ftp, ProgramUpdate& update);

    bool FMinimized = false;
    bool FLayoutOnly = false; // prepares the window for the mode and runs nothing

    bool FtpMuvelet(const QString& mode, const QString& userProgramName, const QString& fileName,
                    const QString& updateMode, bool minimized, const QString& downloadPath,
                    const QString& uploadPath, const QString& txtPath);
    // Prepares the pages, titles and status rows of a mode.
    void prepareMode(const QString& mode, const QString& fileName);

    // Update settings pages.
    void RadioValaszt(int button);
    void btnOKClick();
    void FrissitTipwwCmbCloseUp(const QString& value);
    void btnBeallOkClick();
    void CloseWithoutStoring();
    // Change information page: larger and smaller letters.
    void bbtnPluszClick();
    void bbtnMinuszClick();

private:
    void checkMode(const QString& mode, const QString& fileName);
    void singleTransfer(bool upload);
    void setRows(const QStringList& texts);
    void setTitles(const QString& caption, const QString& titles);
    void closeView();

    TransferContext& c_;
    FtpSteps& ftp_;
    ProgramUpdate& update_;
};
