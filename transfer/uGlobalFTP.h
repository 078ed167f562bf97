#pragma once

#include <QWidget>

// The family's transfer and update window. Created hidden at start-up; its creation prepares the
// operation list and reports a failure of that preparation without stopping start-up.
class TfGlobalFTP : public QWidget {
    Q_OBJECT
public:
    explicit TfGlobalFTP(QWidget* parent = nullptr);

    // Message shown, followed by the error's text, when the preparation fails.
    static const QString PrepareErrorText;

protected:
    // Builds the operation list; raises an error when it cannot.
    virtual void PrepareOperationList();

private:
    void FormCreate();
};

extern TfGlobalFTP* fGlobalFTP;
