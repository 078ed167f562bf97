#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

namespace platform {
class MemTable;
}

class QPainter;
class QStyleOptionViewItem;

// The family's database utility object. Its creation sets the six shared colours.
class TfMerkantRutins : public QWidget {
    Q_OBJECT
public:
    explicit TfMerkantRutins(QWidget* parent = nullptr);
    ~TfMerkantRutins() override;

    // Replacement rules filled by the application.
    platform::MemTable* cdsMyStrRep = nullptr;
    QString ReplaceByRules(const QString& text);

    // The colour choice list (hidden; owner-drawn items).
    QComboBox* cmbMyColorPicker = nullptr;
    // Paints item index of the list into rect.
    void cmbMyColorPickerDrawItem(QComboBox* control, int index, const QRect& rect,
                                  QPainter* painter);

private:
    void FormCreate();
};

extern TfMerkantRutins* fMerkantRutins;
