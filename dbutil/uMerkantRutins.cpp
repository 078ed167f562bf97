/*
 * A widget that owns the replacement-rule table, the core object for staging tables, and a hidden
 * colour choice list. The constructor defines the rule table's three fields and gives the table to
 * the core. It then fills the list with six items and routes their painting through a delegate
 * back to cmbMyColorPickerDrawItem. Finally FormCreate sets the shared colours. ReplaceByRules and
 * the table and row-copy methods only forward to the free ReplaceByRules or to core.
 */
#include "dbutil/uMerkantRutins.h"

#include "dbutil/MerkantRutinsCore.h"
#include "dbutil/SharedColors.h"
#include "dbutil/TextRules.h"
#include "platform/memtable/MemTable.h"

#include <QPainter>
#include <QStyledItemDelegate>

// Starts null, and nothing in this file assigns it.
TfMerkantRutins* fMerkantRutins = nullptr;

namespace {

// The low byte is red, the next is green and the third is blue, so 0x0000FF00 becomes QColor(0,
// 255, 0).
QColor fromBgr(unsigned int bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Hands the painting of every item of the colour choice list to the family's handler.
class ColorPickerDelegate : public QStyledItemDelegate {
public:
    ColorPickerDelegate(TfMerkantRutins* owner, QComboBox* combo)
        : QStyledItemDelegate(combo), owner_(owner), combo_(combo)
    {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Only the row and the rectangle are passed on; the option's selection and focus state are
        // not used.
        owner_->cmbMyColorPickerDrawItem(combo_, index.row(), option.rect, painter);
    }

private:
    TfMerkantRutins* owner_;
    QComboBox* combo_;
};

} // namespace

TfMerkantRutins::TfMerkantRutins(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fMerkantRutins"));

    // The table is parented to this widget and is freed with it.
    cdsMyStrRep = new platform::MemTable(this);
    cdsMyStrRep->setObjectName(QStringLiteral("cdsMyStrRep"));
    cdsMyStrRep->addFieldDef(QStringLiteral("hogy"), platform::FieldType::Integer);
    cdsMyStrRep->addFieldDef(QStringLiteral("mit"), platform::FieldType::String, 250);
    cdsMyStrRep->addFieldDef(QStringLiteral("mire"), platform::FieldType::String, 250);

    // The core is built after the rule table is defined, so it receives the table with its fields
    // in place.
    core = new TMerkantRutinsCore(cdsMyStrRep, this);

    cmbMyColorPicker = new QComboBox(this);
    cmbMyColorPicker->setObjectName(QStringLiteral("cmbMyColorPicker"));
    cmbMyColorPicker->addItems({QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("3"),
                                QStringLiteral("B"), QStringLiteral("5"), QStringLiteral("C")});
    // The delegate is parented to the combo box, so it is freed along with it.
    cmbMyColorPicker->setItemDelegate(new ColorPickerDelegate(this, cmbMyColorPicker));
    cmbMyColorPicker->hide();

    FormCreate();
}

TfMerkantRutins::~TfMerkantRutins() = default;

void TfMerkantRutins::FormCreate()
{
    SetSharedColors();
}

QString TfMerkantRutins::ReplaceByRules(const QString& text)
{
    return ::ReplaceByRules(text, cdsMyStrRep);
}

bool TfMerkantRutins::DropTempTable(const QString& tableName, QString& errorText)
{
    return core->DropTempTable(tableName, errorText);
}

void TfMerkantRutins::CreateTableFromDataSet(platform::DataSet* dataSet, const QString& tableName,
                                             bool fieldsFromDataSet, const QString& sourceTable,
                                             const QString& primaryKey)
{
    core->CreateTableFromDataSet(dataSet, tableName, fieldsFromDataSet, sourceTable, primaryKey);
}

int TfMerkantRutins::CopyRowsToTable(platform::DataSet* dataSet, const QString& tableName,
                                     platform::Progress* progress, const QString& fieldName,
                                     bool currentOnly)
{
    return core->CopyRowsToTable(dataSet, tableName, progress, fieldName, currentOnly);
}

void TfMerkantRutins::cmbMyColorPickerDrawItem(QComboBox* control, int index, const QRect& rect,
                                               QPainter* painter)
{
    // An out-of-range index or a null control or painter returns without painting anything.
    if (index < 0 || !control || !painter || index >= control->count())
        return;
    // save and restore keep the brush, pen and background changes below from affecting later
    // painting.
    painter->save();
    // The rectangle is filled with whatever brush the painter holds on entry. An item that
    // ColorPickerItemPaint rejects shows only this fill.
    painter->fillRect(rect, painter->brush());
    const QString text = control->itemText(index);
    ColorItemPaint paint;
    if (ColorPickerItemPaint(text, index, paint)) {
        const QColor brush = fromBgr(paint.brush);
        painter->setBrush(brush);
        painter->setPen(fromBgr(paint.font));
        // Opaque mode paints the text's background in the item colour as well.
        painter->setBackgroundMode(Qt::OpaqueMode);
        painter->setBackground(brush);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter->restore();
}
