#include "platform/memtable/DataSet.h"

#include "platform/Error.h"

namespace platform {

DataSet::~DataSet() = default;

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : fields_) {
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
    for (const FieldDef& d : defs)
        fields_.push_back(std::make_unique<Field>(this, i++, d));
}

} // namespace platform
