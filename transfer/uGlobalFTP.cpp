#include "transfer/uGlobalFTP.h"

#include "platform/Error.h"
#include "runtime/Messages.h"

TfGlobalFTP* fGlobalFTP = nullptr;

const QString TfGlobalFTP::PrepareErrorText =
    QStringLiteral("Hiba a GlobalFTP felület generálása során!\n\r");

TfGlobalFTP::TfGlobalFTP(QWidget* parent, std::function<void()> prepare) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGlobalFTP"));
    setWindowTitle(QStringLiteral("FTP feltöltés"));
    FormCreate(prepare);
}

void TfGlobalFTP::FormCreate(const std::function<void()>& prepare)
{
    try {
        if (prepare)
            prepare();
        else
            PrepareOperationList();
    } catch (const platform::Error& e) {
        EMsgShow(PrepareErrorText + e.message());
    } catch (const std::exception& e) {
        EMsgShow(PrepareErrorText + QString::fromLocal8Bit(e.what()));
    }
}

void TfGlobalFTP::PrepareOperationList()
{
    // The operation list and the status list arrive with the transfer module.
}
