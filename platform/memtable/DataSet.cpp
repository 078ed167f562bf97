/*
 * Keeps a dataset's observer list and its field list. Observers are held as plain pointers: they
 * are told of changes through notify and of destruction by the destructor. Fields are owned here,
 * looked up by name and rebuilt from definitions.
 */
#include "platform/memtable/DataSet.h"

#include "platform/Error.h"

#include <algorithm>

namespace platform {

DataSetObserver::~DataSetObserver() = default;

DataSet::~DataSet()
{
    // Moving the list out lets an observer call removeObserver from dataSetDestroyed without
    // disturbing this walk.
    const std::vector<DataSetObserver*> observers = std::move(observers_);
    for (DataSetObserver* o : observers)
        o->dataSetDestroyed();
}

void DataSet::addObserver(DataSetObserver* observer)
{
    // Null and duplicate observers are ignored, so each is told once per change.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver* observer)
{
    std::erase(observers_, observer);
}

void DataSet::notify(const std::function<void(DataSetObserver*)>& tell)
{
    // An observer may leave while being told.
    const std::vector<DataSetObserver*> observers = observers_;
    // Rechecking membership skips an observer removed by an earlier callback; one added during the
    // walk is first told at the next change.
    for (DataSetObserver* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            tell(o);
}

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : fields_) {
        // Linear search; when names differ only in letter case, the first defined wins.
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("A(z) '%1' mező nem található.").arg(name));
    return *f;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    names.reserve(fieldCount());
    for (const auto& f : fields_)
        names << f->fieldName();
    return names;
}

void DataSet::setFieldDefs(const std::vector<FieldDef>& defs)
{
    fields_.clear();
    fields_.reserve(defs.size());
    int i = 0;
    // Each field's index is its position in the list.
    for (const FieldDef& d : defs)
        fields_.push_back(std::make_unique<Field>(this, i++, d));
}

} // namespace platform
