#pragma once

#include "platform/memtable/DataSet.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class GridRef;
class TGlobalRutinsCore;
class TGridSettingsCore;

namespace platform {
class MemTable;
class Progress;
class MsConnection;
class MsQuery;
class MsTable;
} // namespace platform

// The family's shared routines object: a hidden form whose members hand their work to the
// routines of runtime_core and of the modules. Its creation fills the program-wide state and
// prepares the filter definition table.
class TfGlobalRutins : public QWidget {
    Q_OBJECT
public:
    // executablePath: the running program's path (empty: the running program).
    explicit TfGlobalRutins(const QString& executablePath = {}, QWidget* parent = nullptr);
    ~TfGlobalRutins() override;

    // Configuration file.
    void ConfigEnsureFile(const QString& path = {});
    void ConfigWrite(const QString& section, const QString& p0, const QString& p1 = {},
                     const QString& p2 = {}, const QString& p3 = {}, const QString& p4 = {},
                     const QString& p5 = {}, const QString& p6 = {}, const QString& p7 = {},
                     const QString& p8 = {}, const QString& p9 = {});
    void ConfigRead(const QString& section);

    // Connections (on the database module's connections).
    bool ConnectDB(platform::MsConnection& connection, const QString& server,
                   const QString& database, const QString& authentication, const QString& username,
                   const QString& password, bool showErrors);
    void ConnectFromConfig(platform::MsConnection& connection);
    bool OpenSQL(const QString& selectText);

    // External commands.
    bool RunCommand(const QString& commandText, bool wait, bool show, bool asProgramPath);

    // Message dialog.
    int EMsgShow(const QString& text, const QString& buttons = {});
    int EMsgError(const QObject* source, const QString& text, const QString& buttons = {});

    // Log.
    void WriteLog(int kind, const QString& message, bool withDate, bool withTerminal);

    // Workstation, version and environment routines.
    void AddTrailingSep(QString& text, const QString& sep = {});
    bool IsMakerWorkstation(const QString& name = {}, bool strict = false);
    QString GetVersionString(const QString& fileName);
    QString VersionToCode(const QString& text);
    QString CodeToVersion(const QString& code);
    QString WindowsVersion(int form);
    QString BrowseFolder(const QString& title, const QString& startFolder, bool allowNewFolder);
    QString FindFiles(const QString& folder, const QString& mask);
    QStringList ListFiles(const QString& pathMask);
    void DeleteFiles(const QString& mask, const QString& folder);
    void ShellOpen(const QString& target, bool show);
    void OpenFileOrURL(platform::DataSet* dataSet, const QString& fieldName, const QString& text);
    bool IsNumberText(const QString& text);
    double StrToNumber(const QString& text, bool showError);
    QString FloatToDotStr(double value);
    QString PadStr(const QString& text, const QString& pad, int width, bool onLeft,
                   const QString& decSep);

    // Data export: tables to files, the clipboard and workbooks; template-driven documents.
    void DataExport(platform::Progress* progress, const QString& importTypeId);
    QString ExportTargetFile(const QString& extension);
    bool ExcelExport(platform::DataSet* dataSet, const QString& fileName, bool useDisplayNames,
                     bool visibleOnly);
    void DocumentExport(const QString& templatePath, int invoiceId, platform::DataSet* header,
                        platform::DataSet* lines, platform::DataSet* summary);

    // Grid settings: stored layouts (WWGRIDS), the caption dictionary (MEZOMEGNEV) and the grid
    // popup's actions, on the one store of the shared routines' core (GridSettings()).
    void GridSorokMegnyit(const QString& key, int gridId = 0, int formId = 0);
    void GridFejlecBetolt(GridRef* grid, const QString& key, const QString& readOnlyList = {},
                          int maxColumns = 999, const QString& formType = {},
                          const QString& form = {}, const QString& ownerName = {});
    void GridFejlecAlap(GridRef* grid, const QString& key);
    void GridFejlecMent(GridRef* grid, const QString& key);
    void GridFejlecFeltolt(GridRef* grid, const QString& key, const QString& exclusionList = {},
                           bool forceReadOnly = false, bool apply = true,
                           const QString& formType = {});
    void MezoMegnevMent(const QString& field, const QString& caption, int userWidth, int width,
                        const QString& userCaption);
    int FormAzon(const QString& ownerName);
    int GridAzon(const QString& ownerName, const QString& gridName);
    void GridMenuMuvelet(const QString& action, GridRef* grid, const QString& readOnlyList,
                         const QString& suffix, const QString& prefix, const QObject* owner);
    TGridSettingsCore* gridSettings() const;

    // Users and rights.
    void JogTablakBetolt();
    int KomponensJog(const QString& compTip, const QString& comp, const QString& formTip,
                     const QString& form);

    // Row copy between datasets.
    void CopyStructure(platform::DataSet* source, platform::MemTable* target, bool create,
                       const QString& sizeChange = {}, const QString& fieldList = {});
    int CopyRecords(platform::DataSet* source, platform::DataSet* target, bool currentOnly = false,
                    platform::Progress* progress = nullptr, bool reverse = false,
                    bool keepPosition = false);

    // The non-visual state this object forwards to (scratch queries, tables, text buffer).
    TGlobalRutinsCore* core = nullptr;
    // Filter definition table: structure defined at creation, open and empty.
    platform::MemTable* cdsLekAltSzurok = nullptr;
    // Scratch query on the application connection.
    platform::MsQuery* msqTemp = nullptr;
    // The application parameters table "dbo.PARAMS".
    platform::MsTable* tblParams = nullptr;
    // Result of the last ConnectFromConfig.
    bool ConfigConnected = false;

    // The in-memory log.
    QStringList mLog() const;

private:
    void FormCreate(const QString& executablePath);
};

extern TfGlobalRutins* fGlobalRutins;
