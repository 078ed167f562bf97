#pragma once

#include "platform/os/Seams.h"

class QTranslator;

// The program's dialogs: the family's message dialog (TEMsg), the platform's message box and the
// file and folder pickers.
class RealDialogs : public platform::Dialogs {
public:
    int message(const QString& text, platform::MsgKind kind, const QString& buttons) override;
    void messageBox(const QString& text, platform::BoxKind kind) override;
    QString openFile(const QString& title, const QString& startFolder,
                     const QString& filter) override;
    QString browseFolder(const QString& title, const QString& startFolder,
                         bool allowNewFolder) override;
    void showStatement(const QString& statement) override;
};

// Installs Qt's own Hungarian translations (captions and buttons of the file dialog, the plain
// message box and the other dialogs of Qt) from the distribution's translations folder. Returns the
// installed translator, owned by the application, or nullptr when none could be loaded.
QTranslator* LoadQtTranslations();
