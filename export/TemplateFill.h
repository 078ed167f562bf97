#pragma once

#include <QString>

class TGlobalRutinsCore;
namespace platform {
class Progress;
}

// The "ADO" format: the import type's workbook template (ITF_HONNAN + ITF_FAJL) is copied to
// its target (ITF_HOVA + ITF_HOVAFAJL, stamped when ITF_FAJLNEVDATUM asks) and filled from its
// statement ITF_SQL, which may read the exported rows from the staging table "#LEKADOEXP": query
// row n goes to sheet row n of the sheet ITF_HOVAMUNKALAP (else the first). Cells that refuse
// their value are listed in "imptip_hiba_<stamp>.txt" in the program's folder. Raises
// ExportRefusal with the reason when the workbook cannot be made.
void fillImportTypeWorkbook(TGlobalRutinsCore& core, const QString& importTypeId,
                            platform::Progress* progress);
