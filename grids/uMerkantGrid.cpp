/*
 * Implements TMerkantGrid as a QTableView over a DataSetModel, with a QSortFilterProxyModel put in
 * between on the first filter; sourceRow and mapFromSource translate view rows to model rows and
 * back whenever the proxy exists. Columns are gathered by clearColumns and addColumn, as texts in
 * Selected for the text-list kind and as entries in pending_ otherwise, and take effect only at
 * applyColumns, which hands them to the model. Widths live in the model in characters: applyWidths
 * turns them into pixels, and sectionResized turns a user resize back, with applying_ keeping the
 * two from feeding each other.
 */
#include "grids/uMerkantGrid.h"

#include "platform/memtable/DataSet.h"
#include "runtime/Messages.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSortFilterProxyModel>

TMerkantGrid::TMerkantGrid(GridKind kind, QWidget* parent)
    : QTableView(parent), kind_(kind), model_(new DataSetModel(this))
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    // Rows are the font height plus 4 pixels high; setCellFont recomputes this for the new font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A user resize is written back into the model's character width through sectionResized.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TMerkantGrid::sectionResized);
    connect(model_, &DataSetModel::editRefused, this,
            [](const QString& message) { EMsgShow(message); });
    connect(model_, &DataSetModel::columnsChanged, this, &TMerkantGrid::applyWidths);
    // A reset loses the view's current row: it is brought back to the dataset's cursor.
    connect(model_, &QAbstractItemModel::modelReset, this, &TMerkantGrid::showCursorRow);
}

TMerkantGrid::~TMerkantGrid() = default;

void TMerkantGrid::setDataSet(platform::DataSet* dataSet)
{
    model_->setDataSet(dataSet);
}

platform::DataSet* TMerkantGrid::gridDataSet() const
{
    return model_->dataSet();
}

void TMerkantGrid::setCheckBoxFields(const QStringList& names)
{
    model_->setCheckBoxFields(names);
}

int TMerkantGrid::sourceRow(const QModelIndex& index) const
{
    // -1 for no index; through the proxy the row is mapped back to the model's row.
    if (!index.isValid())
        return -1;
    return proxy_ ? proxy_->mapToSource(index).row() : index.row();
}

void TMerkantGrid::refreshFromDataSet()
{
    model_->refresh();
}

void TMerkantGrid::showCursorRow()
{
    const int row = model_->cursorRow();
    // Nothing happens when the dataset has no cursor row or there are no columns; the view's
    // column is kept, or 0 when there is no current index.
    if (row < 0 || model_->columnCount() == 0)
        return;
    QModelIndex idx = model_->index(row, std::max(0, currentIndex().column()));
    if (proxy_)
        idx = proxy_->mapFromSource(idx);
    // The mapped index is invalid when the filter hides the cursor row, and the current row is
    // then left as it is.
    if (idx.isValid())
        QTableView::setCurrentIndex(idx);
}

void TMerkantGrid::setRowFilter(const QStringList& fieldNames, const QString& text)
{
    if (!proxy_) {
        proxy_ = new QSortFilterProxyModel(this);
        proxy_->setSourceModel(model_);
        proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
        // The proxy is created only once and replaces the model in the view; later calls only
        // change the filter.
        setModel(proxy_);
    }
    // The filter looks at one column: the first listed field that is shown, or every column.
    int column = -1;
    for (const QString& name : fieldNames) {
        const int c = columnFields().indexOf(name);
        if (c >= 0) {
            column = c;
            break;
        }
    }
    // With exactly one field name the found column is used, or every column when that field is not
    // shown; with several names every column is searched, as the loop's result is then ignored.
    proxy_->setFilterKeyColumn(fieldNames.size() == 1 ? column : -1);
    proxy_->setFilterFixedString(text);
    // Widths are applied again; on the first call setModel has given the header a new model, which
    // loses its section sizes.
    applyWidths();
}

void TMerkantGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base handling runs first; the dataset's cursor then follows, using the model's row
    // rather than the proxy's.
    QTableView::currentChanged(current, previous);
    const int row = sourceRow(current);
    if (row >= 0)
        model_->moveCursor(row);
}

void TMerkantGrid::contextMenuEvent(QContextMenuEvent* event)
{
    emit popupRequested(event->globalPos());
    // Accepted so the event goes no further than the popup signal.
    event->accept();
}

platform::Field* TMerkantGrid::currentField() const
{
    platform::DataSet* d = gridDataSet();
    if (!d)
        return nullptr;
    const QModelIndex idx = currentIndex();
    // Without a current index column 0 is taken; nullptr when that column has no field or the grid
    // has no columns.
    const int column = idx.isValid() ? idx.column() : 0;
    const int f = model_->fieldOfColumn(column);
    return f >= 0 && model_->columnCount() > 0 ? &d->field(f) : nullptr;
}

GridOszlop TMerkantGrid::fieldColumn(const platform::Field& field) const
{
    const int c = model_->columnOfField(field.fieldName());
    if (c >= 0)
        return model_->column(c);
    // A field that has no column gets one built from its own label and display width.
    GridOszlop own;
    own.field = field.fieldName();
    own.caption = field.displayLabel();
    own.width = field.displayWidth();
    return own;
}

bool TMerkantGrid::showsField(const platform::Field& field) const
{
    return model_->columnOfField(field.fieldName()) >= 0;
}

GridFontInfo TMerkantGrid::fontInfo(const QFont& font)
{
    GridFontInfo info;
    info.name = font.family();
    // pointSize is -1 for a font sized in pixels, and such a font is recorded as size 10.
    info.size = font.pointSize() > 0 ? font.pointSize() : 10;
    info.style = (font.bold() ? StyleBold : 0) | (font.italic() ? StyleItalic : 0) |
                 (font.underline() ? StyleUnderline : 0) | (font.strikeOut() ? StyleStrikeOut : 0);
    return info;
}

QFont TMerkantGrid::toFont(const GridFontInfo& info, const QFont& base)
{
    QFont f = base;
    f.setFamily(info.name);
    f.setPointSize(info.size > 0 ? info.size : 10);
    f.setBold(info.style & StyleBold);
    f.setItalic(info.style & StyleItalic);
    f.setUnderline(info.style & StyleUnderline);
    f.setStrikeOut(info.style & StyleStrikeOut);
    return f;
}

GridFontInfo TMerkantGrid::cellFont() const
{
    return fontInfo(font());
}

void TMerkantGrid::setCellFont(const GridFontInfo& info)
{
    setFont(toFont(info, font()));
    // Row height follows the new font, and widths are reapplied because pixelsPerChar depends on
    // the cell font.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    applyWidths();
}

GridFontInfo TMerkantGrid::titleFont() const
{
    return fontInfo(horizontalHeader()->font());
}

void TMerkantGrid::setTitleFont(const GridFontInfo& info)
{
    horizontalHeader()->setFont(toFont(info, horizontalHeader()->font()));
}

void TMerkantGrid::clearColumns()
{
    Selected.clear();
    pending_.clear();
}

void TMerkantGrid::addColumn(const GridOszlop& column)
{
    // The text-list kind keeps the column as its text; it shows only after applyColumns.
    if (kind_ == GridKind::TextList) {
        Selected << column.toText();
        return;
    }
    // A bound column: caption as title, width in characters; read-only flag and group are not
    // applied to such columns.
    GridOszlop c;
    c.field = column.field;
    c.caption = column.caption;
    c.width = column.width;
    pending_.push_back(c);
}

void TMerkantGrid::applyColumns()
{
    std::vector<GridOszlop> columns;
    if (kind_ == GridKind::TextList) {
        for (const QString& text : Selected) {
            GridOszlop o;
            // Texts that fromText cannot read are dropped without a message.
            if (GridOszlop::fromText(text, o))
                columns.push_back(o);
        }
    } else {
        columns = pending_;
    }
    // Entries of fields the dataset lacks are dropped; a dataset without fields (a closed query)
    // keeps them all, bound when it opens.
    const platform::DataSet* d = gridDataSet();
    if (d && d->fieldCount() > 0)
        std::erase_if(columns, [d](const GridOszlop& c) { return !d->findField(c.field); });
    model_->setColumns(std::move(columns));
}

void TMerkantGrid::repaintGrid()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

int TMerkantGrid::pixelsPerChar() const
{
    // The column-collection kind uses a fixed 8 pixels per character whatever the fonts are.
    if (kind_ == GridKind::ColumnCollection)
        return 8;
    // Wide enough for a title of as many characters as the column's width.
    return std::max({1, QFontMetrics(font()).averageCharWidth(),
                     QFontMetrics(horizontalHeader()->font()).averageCharWidth()});
}

void TMerkantGrid::applyWidths()
{
    // Set while widths are applied so the sectionResized calls this causes do not write rounded
    // values back into the model.
    applying_ = true;
    const int extra = kind_ == GridKind::TextList ? 6 : 0;
    for (int i = 0; i < model_->columnCount(); ++i)
        horizontalHeader()->resizeSection(i, model_->column(i).width * pixelsPerChar() + extra);
    applying_ = false;
}

void TMerkantGrid::sectionResized(int logical, int, int newSize)
{
    if (applying_)
        return;
    const int extra = kind_ == GridKind::TextList ? 6 : 0;
    // Rounds to the nearest character: with 8 pixels per character and the text list's 6 extra
    // pixels, a 90-pixel section gives (84 + 4) / 8 = 11; narrow sections never go below 0.
    const int chars = std::max(0, (newSize - extra + pixelsPerChar() / 2) / pixelsPerChar());
    model_->setColumnChars(logical, chars);
}

int TMerkantGrid::columnChars(int column) const
{
    return model_->column(column).width;
}

QStringList TMerkantGrid::columnCaptions() const
{
    QStringList out;
    for (int i = 0; i < model_->columnCount(); ++i)
        out << model_->headerData(i, Qt::Horizontal).toString();
    return out;
}

QStringList TMerkantGrid::columnFields() const
{
    QStringList out;
    for (int i = 0; i < model_->columnCount(); ++i)
        out << model_->column(i).field;
    return out;
}

QStringList TMerkantGrid::columnGroups() const
{
    QStringList out;
    for (int i = 0; i < model_->columnCount(); ++i) {
        const QString group = model_->column(i).group;
        // Blank groups are skipped and each group is listed once, in the order its first column
        // appears.
        if (!group.trimmed().isEmpty() && !out.contains(group))
            out << group;
    }
    return out;
}
