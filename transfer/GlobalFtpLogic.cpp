#include "transfer/GlobalFtpLogic.h"

#include "runtime/Globals.h"
#include "runtime/Messages.h"
#include "transfer/TransferTables.h"

GlobalFtpLogic::GlobalFtpLogic()
    : ftp(*this), update(*this, ftp), single(*this, ftp, update), runner(*this, ftp, single)
{}

void GlobalFtpLogic::FormCreate(const QString& firstArgument)
{
    FPassive = true;
    FListFile = firstArgument;
    handedOver_ = NamesListFile(firstArgument);
    MuveletTablaLetrehoz(cdsGlobalFtp);
    StatuszTablaLetrehoz(cdsMuvelet);
}

void GlobalFtpLogic::FormShow()
{
    if (cdsMuvelet.active())
        cdsMuvelet.emptyDataSet();
    ++statusRevision;
    // A handed-over list names its own servers: the maker's address is not needed for it.
    if (!handedOver_ && (g_ftpserver.isEmpty() || g_ftpuser.isEmpty() || g_ftppwd.isEmpty())) {
        web.LoadFtpAddress();
        FFtpServer = g_ftpserver;
        FFtpUser = g_ftpuser;
        FFtpPwd = g_ftppwd;
    }
    display.minimized = single.FMinimized;
}

bool GlobalFtpLogic::FormActivate()
{
    if (!NamesListFile(FListFile))
        FListFile.clear();
    if (FListFile.isEmpty())
        return true;
    // The list runs once: a later activation (the window kept open) does not run it again.
    const QString file = FListFile;
    FListFile.clear();
    try {
        LoadListFile(cdsGlobalFtp, file);
    } catch (const platform::Error& e) {
        EMsgShow(QStringLiteral("Hiba a(z) \"") + file +
                 QStringLiteral("\" műveleti lista betöltése során!") + QStringLiteral("\r") +
                 QStringLiteral("Eredeti hiba: ") + e.message());
        return false;
    }
    runner.MuveletFuttat(QString(), false, true, false);
    return true;
}
