#pragma once

#include "platform/sql/MsQuery.h"

#include <vector>

namespace platform {

// The rows a query read, its cursor and the edit buffer of tables.
struct MsQuery::Rows {
    bool active = false;
    DataSet::State state = DataSet::State::Inactive;
    std::vector<QVariantList> data;
    int cur = -1; // index of the current row, -1 when there is none
    bool eof = true;
    bool bof = true;
    QVariantList buffer; // values of the row being inserted or edited
    int insertAt = -1;   // where an inserted row goes

    void reset()
    {
        active = false;
        state = DataSet::State::Inactive;
        data.clear();
        cur = -1;
        eof = bof = true;
        buffer.clear();
        insertAt = -1;
    }
};

// Whether a row's value equals a searched value under the locate options.
bool sqlValueMatches(const QVariant& cell, const QVariant& wanted, LocateOptions options);
bool sqlValueIsNull(const QVariant& v);
// Whether two row values are the same (NULL equals only NULL).
bool sqlValuesEqual(const QVariant& a, const QVariant& b);

} // namespace platform
