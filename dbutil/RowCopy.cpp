/*
 * Copies datasets by field name: CopyStructure rebuilds a memory table's field definitions from a
 * source, and CopyRecords appends the source's rows to a target, matching fields by name.
 * CopyStructure first empties, closes and clears the target, so running it on a table that holds
 * rows discards them. CopyRecords fills only target fields whose names match a source field; the
 * others are left as append leaves them. Both catch their failures and show them through EMsgShow
 * instead of passing them on.
 */
#include "dbutil/RowCopy.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Messages.h"
#include "runtime/Services.h"

#include <QLocale>
#include <cmath>

using platform::DataSet;
using platform::FieldType;

bool FieldExists(const DataSet* dataSet, const QString& fieldName, bool nonEmpty)
{
    if (!dataSet)
        return false;
    const platform::Field* f = dataSet->findField(fieldName);
    if (!f)
        return false;
    // Without nonEmpty, finding the field is enough. With nonEmpty, the current row's text of that
    // field must also be non-empty.
    return !nonEmpty || !f->asString().isEmpty();
}

namespace {
double parseChange(const QString& text)
{
    bool ok = false;
    QString t = text.trimmed();
    // The C locale is tried first, then the user's locale, then the text with commas turned into
    // points. A text that fails all three throws a platform::Error quoting the original text.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    if (!ok) {
        t.replace(u',', u'.');
        v = QLocale::c().toDouble(t, &ok);
    }
    if (!ok)
        throw platform::Error(QStringLiteral("'%1' nem érvényes szám.").arg(text));
    return v;
}
} // namespace

int ChangedTextSize(int size, const QString& sizeChange)
{
    const QString t = sizeChange.trimmed();
    // Only an exact "0" is caught here, but "0%" or "0.0" still give the same size, because the
    // change is zero.
    if (t.isEmpty() || t == QLatin1String("0"))
        return size;
    if (t.endsWith(u'%')) {
        const double n = parseChange(t.chopped(1));
        // For example, size 20 with "10%" gives trunc(20 × 1.1) = 22, and with "-10%" it gives 18.
        // Size 5 with "10%" takes the other branch and gets 5 + 10 = 15.
        if (size >= 10)
            return int(std::trunc(size * (1.0 + n / 100.0)));
        return size + int(std::trunc(n));
    }
    // The fraction is cut toward zero: "3.7" adds 3 and "-2.9" subtracts 2.
    return size + int(std::trunc(parseChange(t)));
}

void CopyStructure(DataSet* source, platform::MemTable* target, bool create,
                   const QString& sizeChange, const QString& fieldList)
{
    if (!source || !target || !source->active() || source->fieldCount() == 0)
        return;
    try {
        // The old rows and layout are dropped, and the index names are reset, so no index still
        // points at a field that may not come back.
        if (target->active()) {
            target->emptyDataSet();
            target->close();
        }
        target->clearFields();
        target->clearFieldDefs();
        target->clearIndexDefs();
        target->setIndexFieldNames({});
        target->setIndexName({});

        std::vector<const platform::Field*> chosen;
        // Chosen fields follow the list's order, and names the source lacks are skipped.
        if (!fieldList.isEmpty()) {
            for (const QString& name : fieldList.split(u';', Qt::SkipEmptyParts))
                if (FieldExists(source, name))
                    chosen.push_back(source->findField(name));
        } else {
            // The prefix test works on the upper-cased name, so "noname1" is skipped as well.
            for (int i = 0; i < source->fieldCount(); ++i)
                if (!source->field(i).fieldName().toUpper().startsWith(QLatin1String("NONAME")))
                    chosen.push_back(&source->field(i));
        }
        int added = 0;
        for (const platform::Field* f : chosen) {
            platform::FieldDef def = f->def();
            // Required is cleared so that copied rows with empty values can still be posted.
            def.required = false;
            // Wide strings become strings only when all fields are copied. With a field list they
            // keep their type and are never resized by sizeChange.
            if (fieldList.isEmpty() && def.type == FieldType::WideString)
                def.type = FieldType::String;
            if (def.type == FieldType::String)
                def.size = ChangedTextSize(def.size, sizeChange);
            else if (def.type != FieldType::WideString)
                def.size = 0;
            target->addFieldDef(def);
            ++added;
        }
        if (create && added > 0)
            target->createDataSet();
    } catch (const platform::Error& e) {
        // A bad sizeChange throws at the first text field. The target is then left closed, holding
        // only the definitions added before that field.
        EMsgShow(e.message());
    } catch (const std::exception& e) {
        EMsgShow(QString::fromLocal8Bit(e.what()));
    }
}

namespace {
// Source fields with no same-named target field are skipped. A null value clears the target field
// rather than writing a value.
void copyFields(DataSet& source, DataSet& target)
{
    for (int i = 0; i < source.fieldCount(); ++i) {
        const platform::Field& from = source.field(i);
        platform::Field* to = target.findField(from.fieldName());
        if (!to)
            continue;
        if (from.isNull())
            to->clear();
        else
            to->setValue(from.value());
    }
}
} // namespace

int CopyRecords(DataSet* source, DataSet* target, bool currentOnly, platform::Progress* progress,
                bool reverse, bool keepPosition)
{
    // A missing, closed or empty source appends nothing and returns 0.
    if (!source || !target || !source->active() || source->isEmpty())
        return 0;
    int appended = 0;
    try {
        // The counter rises only after post succeeds, so a record whose post throws is not
        // counted.
        auto appendCurrent = [&] {
            target->append();
            copyFields(*source, *target);
            target->post();
            ++appended;
        };
        // Only the current row is copied; the source does not move and no progress is set. The
        // target stays on the new record, because keepPosition is not looked at on this path.
        if (currentOnly) {
            appendCurrent();
            return appended;
        }
        if (progress) {
            progress->setMaximum(source->recordCount());
            progress->setPosition(0);
        }
        int position = 0;
        if (reverse)
            source->last();
        else
            source->first();
        // A reverse copy walks from the last record back until bof, so target rows come out in the
        // opposite order.
        while (reverse ? !source->bof() : !source->eof()) {
            appendCurrent();
            ++position;
            if (progress)
                progress->setPosition(position);
            // Every 100 records, pending events are processed so the window keeps responding
            // during long copies.
            if (position % 100 == 0)
                services().waiter->processEvents();
            if (reverse)
                source->prior();
            else
                source->next();
        }
        if (progress)
            progress->setPosition(progress->maximum());
        if (!keepPosition)
            target->first();
    } catch (const std::exception& e) {
        // A failure inside appendCurrent can leave the target inserting or editing. Cancelling
        // drops that half-filled record, while records posted earlier stay.
        if (target->state() == DataSet::State::Insert || target->state() == DataSet::State::Edit)
            target->cancel();
        const auto* pe = dynamic_cast<const platform::Error*>(&e);
        EMsgShow(QStringLiteral("Hiba a rekordok másolása során!\n\rEredeti hiba: ") +
                 (pe ? pe->message() : QString::fromLocal8Bit(e.what())));
    }
    return appended;
}
