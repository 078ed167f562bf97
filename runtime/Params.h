#pragma once

#include "platform/memtable/DataSet.h"
#include "platform/sql/MsTable.h"

#include <QString>
#include <QVariant>

// Program-wide settings loaded from the application parameters table "dbo.PARAMS", each named
// after its key. They start empty (text) or false and change only when the table is opened.
extern QString ZELORREJTALLAPOT;
extern bool SZIGZELORSORREND;
extern bool ZELORDOLGGRIDTILT;
extern bool ZELORGYINFGRIDTILT;
extern bool ZELORDOLGNYOMTTILT;
extern QString ZELORFELULET;
// Two switches every load sets to true, without a row of their own.
extern bool ParamsAlwaysTrue1;
extern bool ParamsAlwaysTrue2;
extern bool ZELORMHELYTILT;
extern bool ZELORRAFIDOTILT;
extern bool ZELORGEPORATILT;
extern bool ZELORSULYTILT;
extern bool ZELORMEGJTILT;
extern bool ZELORRAKTDATTILT;
extern bool ZELORRAKTKODTILT;
extern bool ZELORTOBBKEZDIS;
extern bool ZELORTOBBKEZDISDOL;
extern bool ZELORKESZUJRALEJ;
extern bool ZELORMENNYUJRALEJ;
extern bool ZELORAUTOMENNYLEJ;
extern bool LOGBEKAPCS;
extern bool SZERZMODGYARTUTAN;
extern bool BIZRAKTINFFIGY;

// Back to the values of a process that has just started.
void ResetParamSettings();

// Table "dbo.PARAMS" ordered by "PA_KOD" (on mscMerkant when the database module exists and the
// table has no connection yet), with the loader hooked after open.
void SetupParamsTable(platform::MsTable& tblParams);

// Copies the parameters of the open table into the settings above, with defaults for missing
// rows. A value that is not a boolean where one is expected raises an Error.
void tblParamsAfterOpen(platform::DataSet& tblParams);

// A parameter value read as a boolean: "T", "TRUE", "Y", "I", "IGEN", "1" and other non-zero
// numbers are true; "F", "FALSE", "N", "NEM", "0", empty and NULL are false (letter case and
// surrounding blanks ignored). Anything else raises an Error.
bool ParamValueToBool(const QVariant& value);
