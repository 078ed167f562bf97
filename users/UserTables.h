#pragma once

#include <QObject>
#include <QString>

namespace platform {
class MemTable;
class MsConnection;
class MsQuery;
} // namespace platform

// The family's users in memory: rights, programs, groups and users of the application database,
// reloaded as a whole, and the component rights query. Part of the shared routines object; the
// login dialog filters and searches these tables.
class TUserTables : public QObject {
    Q_OBJECT
public:
    // msqTemp: the shared scratch query the tables load through; rightsConnection: the connection
    // of the component rights query (the application connection).
    TUserTables(platform::MsQuery* msqTemp, platform::MsConnection* rightsConnection,
                QObject* parent = nullptr);
    ~TUserTables() override;

    platform::MemTable* cdsJog = nullptr;        // JOG_ID, JOG_NEV
    platform::MemTable* cdsProg = nullptr;       // PROG_ID, PROG_ROVIDNEV
    platform::MemTable* cdsCsop = nullptr;       // CSOP_ID, CSOP_NEV, CSOP_PROG_ID
    platform::MemTable* cdsFelh = nullptr;       // FELH_PROG_ID, FELH_CSOP_ID, FELH_ID, FELH_NEV,
                                                 // FELH_JELSZO, FELH_JOG_ID
    platform::MsQuery* msqMezoTiltott = nullptr; // component rights query

    // Reloads the four tables in the order rights, programs, groups, users. Each starts empty;
    // NULL integers become 0 and NULL texts the empty text. A failing query raises its error:
    // the tables before it keep their new rows, it stays empty, the later ones are untouched.
    void JogTablakBetolt();

    // The rights mask (KomponensJog.h) of one component for the current user and group.
    int KomponensJog(const QString& compTip, const QString& comp, const QString& formTip,
                     const QString& form);

private:
    platform::MsQuery* msqTemp_;
};

// The user tables of the shared routines object, made on first use on its scratch query and the
// application connection; null while the shared routines object does not exist.
TUserTables* UserTables();

// JogTablakBetolt on the shared routines object's tables; raises platform::Error without them.
void JogTablakBetolt();
