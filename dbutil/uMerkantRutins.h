#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

namespace platform {
class MemTable;
}

class QPainter;

// The family's database utility object. Its creation sets the six shared colours.
class TfMerkantRutins : public QWidget {
    Q_OBJECT
public:
    explicit TfMerkantRutins(QWidget* parent = nullptr);
    ~TfMerkantRutins() override;

    // Replacement rules filled by the application (fields hogy, mit, mire).
    platform::MemTable* cdsMyStrRep = nullptr;
    QString ReplaceByRules(const QString& text);

    // The colour choice list (hidden; its items are painted by cmbMyColorPickerDrawItem).
    QComboBox* cmbMyColorPicker = nullptr;
    // Paints item index of control into rect with painter; errors are ignored.
    void cmbMyColorPickerDrawItem(QComboBox* control, int index, const QRect& rect,
                                  QPainter* painter);

private:
    void FormCreate();
};

extern TfMerkantRutins* fMerkantRutins;
