#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

class TMerkantRutinsCore;

namespace platform {
class DataSet;
class MemTable;
class Progress;
} // namespace platform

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

    // Staging tables and row copy (handed to the routines without windows).
    TMerkantRutinsCore* core = nullptr;
    bool DropTempTable(const QString& tableName, QString& errorText);
    void CreateTableFromDataSet(platform::DataSet* dataSet, const QString& tableName,
                                bool fieldsFromDataSet, const QString& sourceTable = {},
                                const QString& primaryKey = {});
    int CopyRowsToTable(platform::DataSet* dataSet, const QString& tableName,
                        platform::Progress* progress = nullptr, const QString& fieldName = {},
                        bool currentOnly = false);

private:
    void FormCreate();
};

extern TfMerkantRutins* fMerkantRutins;
