/*
 * Answers a document writer's field lookups from the import type's IMPTIPTET rows through one
 * query. Each call sets the statement when needed, binds the type id and the field name, reads the
 * first row of the result and closes the query again.
 */
#include "export/ImportFieldLookup.h"

#include "platform/sql/MsQuery.h"

namespace {

const char* const kFieldLookupSql =
    " select ITT_MIT, ITT_MIBE, ITF_TIP, ITF_AZON, ITT_XMLCSOP, ITT_BLOKKTIP from IMPTIPFEJ "
    " left outer join IMPTIPTET on ITF_AZON = ITT_ITF_AZON "
    " where ITF_AZON = :ITF_AZON and ITT_MIT = :ITT_MIT";

} // namespace

SqlImportFieldLookup::SqlImportFieldLookup(platform::MsQuery& query, QString importTypeId)
    : query_(query), importTypeId_(std::move(importTypeId))
{}

ImportField SqlImportFieldLookup::field(const QString& fieldName)
{
    // The statement is set again only when another use of the query has changed it.
    if (query_.sql() != QLatin1String(kFieldLookupSql))
        query_.setSQL(QString::fromLatin1(kFieldLookupSql));
    query_.close();
    query_.setParam(QStringLiteral("ITF_AZON"), importTypeId_);
    query_.setParam(QStringLiteral("ITT_MIT"), fieldName);
    query_.open();
    ImportField info;
    // With no matching row, every member keeps its default ("" and 0); with several rows the first
    // one is read.
    if (!query_.isEmpty()) {
        info.outputName = query_.fieldByName(QStringLiteral("ITT_MIBE")).asString().trimmed();
        info.xmlGroup = query_.fieldByName(QStringLiteral("ITT_XMLCSOP")).asString();
        info.blockType =
            static_cast<int>(query_.fieldByName(QStringLiteral("ITT_BLOKKTIP")).asInteger());
    }
    // Closed after each lookup, so the query is left inactive between calls.
    query_.close();
    return info;
}
