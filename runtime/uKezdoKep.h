#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The family's splash window: a stretched picture with the start-up text and the version drawn
// over it. The installer creates it hidden and never shows it.
class TfKezdoKep : public QWidget {
    Q_OBJECT
public:
    explicit TfKezdoKep(QWidget* parent = nullptr);

    // Picture file loaded when the window is shown and the file exists.
    QString PicturePath;

    static constexpr int WindowWidth = 484;
    static constexpr int WindowHeight = 259;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

extern TfKezdoKep* fKezdoKep;
