#pragma once

#include <QWidget>
#include <functional>

// The family's transfer and update window. Created hidden at start-up; its creation prepares the
// operation list and reports a failure of that preparation without stopping start-up.
class TfGlobalFTP : public QWidget {
    Q_OBJECT
public:
    // prepare: the preparation to run at creation (empty: the window's own).
    explicit TfGlobalFTP(QWidget* parent = nullptr, std::function<void()> prepare = {});

    // Message shown, followed by the error's text, when the preparation fails.
    static const QString PrepareErrorText;

private:
    // Builds the operation and status lists; raises an error when it cannot.
    void PrepareOperationList();
    void FormCreate(const std::function<void()>& prepare);
};

extern TfGlobalFTP* fGlobalFTP;
