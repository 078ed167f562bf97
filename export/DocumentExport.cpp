/*
 * Builds an XML document from a line-based template and up to three datasets. DocumentExport first
 * finds the template file. It reads the template's settings from the IMPTIPFEJ row keyed by the
 * template's upper-cased file name and loads the template lines into cdsTemp. It opens the field
 * dictionary from IMPTIPSZOTAR and runs the default invoice queries for any dataset not given.
 * TaggedXmlWriter then writes into a temporary file in the output folder, which is renamed to the
 * base name plus a time stamp and ".xml" only when something was written and every step succeeded.
 */
#include "export/DocumentExport.h"

#include "export/DocumentTemplate.h"
#include "export/ExportObjects.h"
#include "export/FamilyFormat.h"
#include "export/ImportFieldLookup.h"
#include "export/TaggedXmlWriter.h"
#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/sql/MsQuery.h"
#include "platform/text/Cp1250.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"

#include <QDir>
#include <QFileInfo>

using platform::MsQuery;

QString InvoiceHeaderSql()
{
    // Returns one row for :SF_ID. BIZSZAM is "number/period", the VAT share is VAT over gross
    // times 100 rounded to two places, and the amount to pay is gross minus SF_KERKUL. When the
    // invoice kind begins with SZTORNÓ, EDI_DOCROLE is 'A' and the cancelled invoice's number and
    // date are looked up through SF_STID; otherwise these are 'O', '' and 0.
    return QStringLiteral(
        " select SF_ID, (CAST(SF_SZLASZAM as VARCHAR) + '/'+ SF_PERSZAM) as BIZSZAM, "
        "SF_UGYFELNEV, SF_ORSZAG, SF_HELYSEG, SF_IRSZ, SF_CIM, SF_KELTE, SF_TELJ, SF_ESED, "
        "SF_ALAP, SF_AFA, SF_BR, ROUND((SF_AFA/SF_BR*100),2) as SF_AFATART, SF_FI_KOD,  "
        "(SF_BR - SF_KERKUL) as SF_FIZETENDO, SF_FI_MEGNEV, SF_SZLAFAJTA, SF_DEVNEM, SF_RENDSZ, "
        "SF_ADOSZAM1,  CAST(SF_MEGJ as VARCHAR(MAX)) as SF_MEGJ,  SK_KAPCSTELJTOL, "
        "SK_UTALBANKSZAM, SK_UTALBANKNEV, SF_ADOSZAM2, u.UGYFELNEV, u.ADOSZAM, u.EUADOSZAM, "
        "u.ORSZAG, u.VAROS, u.IRSZ, u.CIM, u.UF_KULSOAZON as SAJAT_KULSOAZON, o.OG_ISO2 as "
        "SAJAT_OG_ISO2, ob.OG_ISO2 as UGYF_OG_ISO2, ub.UF_KULSOAZON as UGYF_KULSOAZON, "
        "u.UF_KOZTERULETNEV as SAJAT_KOZTERNEV, u.UF_KOZTERULETTIPUS as SAJAT_KOZTERTIP, "
        "u.UF_HAZSZAM as SAJAT_HAZSZAM, u.UF_HAZSZAMBONTAS as SAJAT_HAZSZAMBONT, "
        "ub.UF_KULSOAZON3 as UGYF_KULSOAZONFIX,  ub.UF_KULSOAZON3 as EDI_BSID, "
        "ub.UF_SZALLORSZAG, ub.UF_SZALLHELYSEG, ub.UF_SZALLIRSZ, ub.UF_SZALLCIM, "
        "ub.UF_SZALLKOZTNEV, ub.UF_SZALLKOZTTIP, ub.UF_SZALLHAZSZAM, ub.UF_SZALLHAZSZAMBONT, "
        "ub.UF_KOZTERULETNEV, ub.UF_KOZTERULETTIPUS, ub.UF_HAZSZAM, ub.UF_HAZSZAMBONTAS, "
        "SK_ELHNEV, SK_ELHAZON, SK_ELHSZULHELY, SK_ELHSZULDATUM, SK_ELHHALDATUM, "
        "SK_ELHEVEKSZAMA, SK_ELHTEMDATUM, SK_ELHTEMHELY, SK_ELHTEMMOD, (3) as "
        "EDI_FIZFELTTIPMIN, ('O') as EDI_BIZTIP, CASE WHEN (LEFT(SF_SZLAFAJTA, 7) = 'SZTORNÓ') "
        "THEN 'A' ELSE 'O' END EDI_DOCROLE, CASE WHEN (LEFT(SF_SZLAFAJTA, 7) = 'SZTORNÓ') THEN  "
        " (select CAST((CAST(SF_SZLASZAM as VARCHAR)+'/'+SF_PERSZAM) as VARCHAR) as "
        "KAPCSBIZSZAM from SZLAFEJ    where SF_ID = (select SF_STID from SZLAFEJ where SF_ID = "
        ":SF_ID)) ELSE '' END EDI_STRNBIZSZAM, CASE WHEN (LEFT(SF_SZLAFAJTA, 7) = 'SZTORNÓ') "
        "THEN   (select SF_KELTE from SZLAFEJ where SF_ID = (select SF_STID from SZLAFEJ where "
        "SF_ID = :SF_ID)) ELSE 0 END EDI_STRNBIZTELJ, (select CAST((CAST(SF_SZLASZAM as "
        "VARCHAR)+'/'+SF_PERSZAM) as VARCHAR) as KAPCSBIZSZAM from SZLAFEJ   where SF_ID in "
        "(select MIN(ST_KAPCS_SF_ID) from SZLATET where ST_SF_ID = :SF_ID group by ST_SF_ID)) "
        "as KAPCSBIZSZAM, (select COUNT(ST_ID) from SZLATET where ST_SF_ID = SF_ID) as "
        "TETSOROKSZAMA from SZLAFEJ left outer join SZLAKIEG on SK_SF_ID = SF_ID left outer "
        "join UGYFEL u on u.UGYFAZON = SF_SA_ID left outer join ORSZAG o on o.OG_MEGNEV = "
        "u.ORSZAG left outer join UGYFEL ub on ub.UGYFAZON = SF_UGYFAZON left outer join ORSZAG "
        "ob on ob.OG_MEGNEV = SF_ORSZAG where SF_ID = :SF_ID order by SF_ID");
}

QString InvoiceLinesSql()
{
    // Returns the invoice's lines in ST_TETSOR order. IDEGENCIKKSZAM is the customer's substitute
    // for KERKOD from HELYETTESITO, or KERKOD itself when there is none.
    return QStringLiteral(
        " select ST_SF_ID, ST_ID, ST_TETSOR, (ST_TETSOR/10) as TETSORSZ,  (CAST(ST_SF_ID as "
        "VARCHAR) + '/'+ CAST(ST_ID as VARCHAR)) as TETID, ST_CIKKSZAM, ST_CIKKNEV, ST_STATSZAM, "
        "ST_KEDVEGYSAR, ST_BRKEDVEGYSAR,  ST_NE, ST_AFA, ST_AFAKOD, ST_BR, (ST_BR - ST_NE) as "
        "AFAERT, ST_MENNY, VONALKOD, ST_ME, ISNULL((select HE_MIVEL from HELYETTESITO where "
        "HE_TABLA = 'CIKKTORZS' and HE_MEZO = 'KERKOD' and HE_MIT = KERKOD and HE_UF_AZON = "
        "SF_UGYFAZON), KERKOD) as IDEGENCIKKSZAM, ('CU') as EDI_TERMLEIRKOD, 1.00 as "
        "EDI_DBPERCSOM, ('') as EDI_CSOMTIP, ST_AFAKOD as EDI_AFAKATEG, ST_ME as EDI_MEMIN, "
        "ST_ME as EDI_MEMINXCBL, ST_ME as EDI_MEMINCSOP from SZLATET left outer join SZLAFEJ on "
        "SF_ID = ST_SF_ID left outer join CIKKTORZS on CIKKSZAM = ST_CIKKSZAM where ST_SF_ID = "
        ":ST_SF_ID order by ST_SF_ID, ST_TETSOR");
}

QString InvoiceSummarySql(int invoiceId)
{
    // Returns one row per VAT rate and code, summing the lines. For example, net 100 and gross 127
    // give SR_AFAERT 27 and SR_AFATART 27 / 127 * 100 = 21.26. The id is formatted into the text
    // from an int rather than bound as a parameter.
    return QStringLiteral(
               " select SF_ID as SR_SF_ID, SF_TIP, SF_FI_KOD, MIN(SF_FI_MEGNEV) as SF_FI_MEGNEV, "
               "SF_DEVNEM, SF_DEVARF, SF_BR, ST_AFA as SR_AFA, ST_AFAKOD as SR_AFAKOD, "
               "SUM(ST_NE) as SR_NE, SUM(ST_BR) as SR_BR, SUM(ST_BR - ST_NE) as SR_AFAERT, "
               "ROUND((SUM(ST_BR - ST_NE) / SUM(ST_BR) * 100), 2) as SR_AFATART, ST_AFAKOD as "
               "EDI_AFAKATEG from SZLAFEJ left outer join SZLATET on SF_ID = ST_SF_ID where SF_ID "
               "in (") +
           QString::number(invoiceId) + QStringLiteral(")") +
           QStringLiteral(" group by SF_ID, SF_TIP, SF_FI_KOD, SF_DEVNEM, SF_DEVARF, SF_BR, "
                          "ST_AFA, ST_AFAKOD");
}

namespace {

// Opens a default query; with Ctrl held while SqlDebug is on, with the statement display.
void openDefault(MsQuery& q, const QString& sql, const QString& param, int invoiceId)
{
    q.close();
    q.setSQL(sql);
    if (!param.isEmpty())
        q.setParam(param, invoiceId);
    // The statement display is used only when SqlDebug is on and Ctrl is held at the moment of
    // this open.
    const bool debug = SqlDebug && services().keys->ctrl();
    if (debug)
        q.setDebug(true);
    // The display is switched off again whether the open succeeds or throws, so it does not stay
    // on for the query's later uses.
    try {
        q.open();
    } catch (...) {
        if (debug)
            q.setDebug(false);
        throw;
    }
    if (debug)
        q.setDebug(false);
    q.first();
}

// The document's path without its time stamp: the template's without ".txt", moved into the
// import type's folder (made when missing) when it names one.
QString documentBase(const QString& templatePath, const QString& outputFolder)
{
    QString base = templatePath;
    // The first ".txt" in any case is cut, so "EDITESCOINV.TXT" becomes "EDITESCOINV". With an
    // output folder, only the file name part is kept, under that folder.
    const int ext = base.indexOf(QLatin1String(".txt"), 0, Qt::CaseInsensitive);
    if (ext >= 0)
        base.remove(ext, 4);
    if (outputFolder.isEmpty())
        return base;
    QString folder = outputFolder;
    AddTrailingSep(folder);
    if (!QDir().mkpath(folder))
        throw platform::Error(QStringLiteral("A(z) %1 mappa nem hozható létre.").arg(folder));
    return folder + QFileInfo(base).fileName();
}

} // namespace

QString DocumentExport(const QString& templatePath, int invoiceId, platform::DataSet* header,
                       platform::DataSet* lines, platform::DataSet* summary)
{
    TGlobalRutinsCore* core = GlobalRutinsCore();
    TExportObjects& objects = TExportObjects::instance();
    platform::MemTable& cdsTemp = *core->cdsTemp;
    // The shared cdsTemp is reset to the template columns first, which discards the rows an
    // earlier call left there.
    ResetTemplateTable(cdsTemp);

    // The template: the given path, else its file name in the default template folder, else
    // the user's choice.
    QString path = templatePath;
    // A path that is not a file is looked for by its file name under ProgramDir/export/DTDKQ. Only
    // if that is missing too is the user asked, and an empty choice returns "" with nothing
    // written.
    if (!QFileInfo(path).isFile()) {
        const QString folder = ProgramDir + QStringLiteral("export") + PlatformSep() +
                               QStringLiteral("DTDKQ") + PlatformSep();
        path = folder + QFileInfo(NativePath(templatePath)).fileName();
        if (!QFileInfo(path).isFile())
            path = services().dialogs->openFile(QString(), folder, QStringLiteral("*.txt|*.txt"));
        if (path.isEmpty())
            return {};
    }

    const QFileInfo info(path);
    QString name = info.fileName();
    // The suffix is cut and the rest upper-cased, so "editescoinv.txt" gives "EDITESCOINV". That
    // name is the key for both IMPTIPFEJ and IMPTIPSZOTAR.
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    if (!suffix.isEmpty())
        name.remove(name.indexOf(suffix, 0, Qt::CaseInsensitive), suffix.size());
    name = name.toUpper();

    DocumentSettings settings;
    settings.templatePath = path;
    MsQuery& msqTemp = *core->msqTemp;
    msqTemp.close();
    msqTemp.setSQL(QStringLiteral("select * from IMPTIPFEJ where ITF_AZON = :ITF_AZON"));
    msqTemp.setParam(QStringLiteral("ITF_AZON"), name);
    msqTemp.open();
    // Without an IMPTIPFEJ row every setting reads as empty, so the root falls back to "forms" and
    // no folder, formats or closers are set.
    auto text = [&](const char* field) {
        return msqTemp.isEmpty() ? QString()
                                 : msqTemp.fieldByName(QString::fromLatin1(field)).asString();
    };
    settings.templateName = name;
    const QString azon = text("ITF_AZON");
    const QString root = text("ITF_XMLDOCNYITO").trimmed();
    settings.rootName = root.isEmpty() ? QStringLiteral("forms") : root;
    settings.dateFormat = text("ITF_HOVADATUMFORMAT");
    settings.floatFormat = text("ITF_HOVAFLOATFORMAT");
    QString hova = NativePath(text("ITF_HOVA"));
    const QString here = QStringLiteral(".") + PlatformSep();
    // Only the first "." plus separator in the target folder is replaced, by ProgramDir, which
    // places a relative folder under the program's folder.
    const int dot = hova.indexOf(here, 0, Qt::CaseInsensitive);
    if (dot >= 0)
        hova.replace(dot, here.size(), ProgramDir);
    settings.headerCloser = CutClosingMarker(text("ITF_FEJSORZARO"));
    settings.lineCloser = CutClosingMarker(text("ITF_TETSORZARO"));
    settings.summaryCloser = CutClosingMarker(text("ITF_SUMSORZARO"));
    // An identifier containing FORMIMPORT in any case switches the writer to plain content.
    settings.plainContent = azon.toUpper().contains(QLatin1String("FORMIMPORT"));
    msqTemp.close();

    MsQuery& dictionary = *objects.msqImpTipSzotar;
    dictionary.close();
    dictionary.setSQL(
        QStringLiteral("select * from IMPTIPSZOTAR where ITS_ITF_AZON = :ITS_ITF_AZON"));
    dictionary.setParam(QStringLiteral("ITS_ITF_AZON"), name);
    dictionary.open();

    // The template is read as Windows-1250 and split at '\n'. Each line's '\r' falls away with the
    // trimming in AppendTemplateLines, and a template with no non-blank line is an error.
    AppendTemplateLines(cdsTemp, platform::readCp1250File(path).split(u'\n'));
    if (cdsTemp.isEmpty())
        throw platform::Error(QStringLiteral("Hibás sablon: a(z) %1 sablon üres, nem készül "
                                             "belőle dokumentum.")
                                  .arg(path));
    cdsTemp.setIndexFieldNames(QStringLiteral("SORSZ"));
    // cdsTemp2 receives a copy of the template rows, taken after indexing by SORSZ and before the
    // writer works on cdsTemp.
    objects.cdsTemp2->loadFromBytes(cdsTemp.saveToBytes());

    if (!header) {
        // msqTemp can serve the header because the settings query was closed above. The summary
        // query takes no parameter because its id is already in the statement.
        openDefault(msqTemp, InvoiceHeaderSql(), QStringLiteral("SF_ID"), invoiceId);
        header = &msqTemp;
    }
    if (!lines) {
        openDefault(*objects.msqTemp2, InvoiceLinesSql(), QStringLiteral("ST_SF_ID"), invoiceId);
        lines = objects.msqTemp2;
    }
    if (!summary) {
        openDefault(*objects.msqTemp3, InvoiceSummarySql(invoiceId), {}, invoiceId);
        summary = objects.msqTemp3;
    }

    SqlImportFieldLookup fields(*objects.msqImpTipMezoKer, settings.templateName);
    TaggedXmlWriter writer(cdsTemp, *objects.cdsKQDT1, *objects.cdsKQDT2, fields, &dictionary,
                           settings);
    writer.setDataSets(header, lines, summary);
    // The document is named when it is finished: it is written into a temporary file of its
    // folder, which then takes that name. A file that cannot be made fails the first write; the
    // template's faults are told before that.
    const QString base = documentBase(path, hova);
    // The temporary file is made in the base path's folder, so the final rename stays within one
    // folder. The open's result and error are kept because the writer runs even when the open
    // failed.
    platform::AtomicFile file(platform::AtomicFile::NamedLater{QFileInfo(base).absolutePath()});
    const bool opened = file.open();
    const QString openError = file.errorString();
    // EDITESCOINV selects the invoice writer. LastDocumentFile is cleared and set only for the
    // other templates.
    const bool invoice = name == QLatin1String("EDITESCOINV");
    if (!invoice)
        LastDocumentFile.clear();
    const DocumentResult result = invoice ? writer.WriteInvoiceDocument(file.device())
                                          : writer.WriteTaggedDocument(file.device());
    QString written;
    if (result.written) {
        // stamped with the time the document is finished
        written = base +
                  FormatDateTimeText(QStringLiteral("yymmddhhnnsszzz"), services().clock->now()) +
                  QStringLiteral(".xml");
        // The first failing step is the one reported: the open's error, then the writer's message,
        // then the rename's. Without result.written nothing is committed and "" is returned.
        const bool committed = opened && result.ok && file.commitAs(written);
        if (!committed)
            throw platform::Error(QStringLiteral("A(z) %1 fájl nem írható: %2")
                                      .arg(written, !opened      ? openError
                                                    : !result.ok ? result.message
                                                                 : file.errorString()));
        if (!invoice)
            LastDocumentFile = written;
    }
    services().waiter->wait(100);
    return written;
}
