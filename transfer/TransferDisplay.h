#pragma once

#include <QString>
#include <QStringList>

#include <array>

// What the transfer window shows, kept by the window's logic; the window paints it.

// Kinds of a graphic status row ("NOOK" running, "OK" done, "NO" failed; empty: not yet).
struct StatusRowView {
    bool visible = false;
    QString text;
    QString kind;
};

enum class TransferPage { Ftp, AutoUpdate, UpdateTxt, Settings };

struct TransferDisplay {
    QString caption = QStringLiteral("FTP feltöltés");
    QString titles = QStringLiteral("Új verzió letöltése\r\naz internetről");
    QString fileLabel = QStringLiteral("File");
    QString idleText = QStringLiteral("TimeOut: 00:00:00");

    // Progress bar, the three edits and the second bar.
    int barMax = 100;
    int barPos = 0;
    QString akt, max, szazalek;
    bool normalBarVisible = true;
    bool secondBarVisible = false;
    double secondBarPercent = 0; // share shown by the inner panel of the second bar

    bool busy = false; // hourglass cursor
    bool minimized = false;

    std::array<StatusRowView, 7> rows;

    TransferPage page = TransferPage::Ftp;
    QString pageCaption = QStringLiteral("FTP");
    bool tabsHidden = false; // page tabs hidden by the single-operation entry
    bool ftpTabVisible = true;
    int innerPage = 0;     // 0 "Grafikus", 1 "Táblázatos"
    double sizingRows = 0; // rows of the last sizing (0: design size)
    int mainWidth = 0;     // main panel width asked for (0: design width)
    bool sizeable = false; // sizeable border with system menu (change information)

    // "FrissBeall": the three mode radio buttons.
    std::array<bool, 3> radios{true, false, false};
    // "Beállítások": combo box entry and the nine category boxes.
    int comboIndex = 0;
    std::array<bool, 9> categories{};

    // "UpdateTxt".
    QString upperHeading = QStringLiteral("A szoftver legújabb, még nem telepített frissítései:");
    QString lowerHeading = QStringLiteral("A szoftver már telepített frissítései:");
    QStringList upperLines, lowerLines;
    int fontSize = 9;
};

// The window behind the display.
class TransferView {
public:
    virtual ~TransferView() = default;
    // Paint the display now (the caller then lets the window process its messages).
    virtual void refresh() = 0;
    // Show the window; modal returns only after it was closed.
    virtual void showWindow(bool modal) = 0;
    virtual void closeWindow() = 0;
    // The single upload and download flows end with the window destroyed.
    virtual void destroyWindow() = 0;
};
