/*
 * Defines the filter definition table from scratch: the working table is cleared of rows, fields
 * and indexes, the sixteen field definitions are added, and the dataset is then created from them.
 */
#include "export/FilterTable.h"

#include "export/ExportObjects.h"
#include "platform/memtable/MemTable.h"

void PrepareFilterTable(platform::MemTable& table)
{
    using platform::FieldType;
    // Clearing first drops any earlier rows, fields and indexes, so the definitions below are the
    // table's only ones.
    ClearWorkTable(table);

    table.addFieldDef("MEZO", FieldType::String, 50);     // field the condition applies to
    table.addFieldDef("KAPCSTIP", FieldType::String, 10); // how it joins the previous one
    table.addFieldDef("SZUROTIP", FieldType::String, 20); // kind of comparison
    // The ADATTOL and ADATIG values are kept twice: as text of up to 250 characters here, and as
    // Float in the next two fields.
    table.addFieldDef("ADATTOLS", FieldType::String, 250);
    table.addFieldDef("ADATIGS", FieldType::String, 250);
    table.addFieldDef("ADATTOLF", FieldType::Float);
    table.addFieldDef("ADATIGF", FieldType::Float);
    table.addFieldDef("NYITOJEL", FieldType::String, 10); // bracket text before
    table.addFieldDef("ZAROJEL", FieldType::String, 10);  // bracket text after
    // The three Boolean fields carry no length.
    table.addFieldDef("SAJATNEV", FieldType::Boolean);
    table.addFieldDef("WHEREHOZZAADTILT", FieldType::Boolean);
    table.addFieldDef("MEZOSZUROTOBBSZORENGED", FieldType::Boolean);
    table.addFieldDef("MEZOSZUROTIP", FieldType::String, 10);
    table.addFieldDef("TOBBERTKULCSMEZO", FieldType::String, 50);
    table.addFieldDef("TOBBERTTABLA", FieldType::String, 50);
    table.addFieldDef("TOBBERTKERMEZOK", FieldType::String, 50);
    // Created only after every definition is in place, which leaves the table open and with no
    // rows.
    table.createDataSet();
}
