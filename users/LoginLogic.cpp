#include "users/LoginLogic.h"

#include "platform/Error.h"
#include "platform/memtable/MemTable.h"
#include "runtime/Config.h"
#include "runtime/Connect.h"
#include "runtime/Environment.h"
#include "runtime/GlobalRutinsCore.h"
#include "runtime/Globals.h"
#include "runtime/Services.h"
#include "runtime/Workstation.h"
#include "runtime/uDataModule.h"
#include "users/UserTables.h"

using platform::BoxKind;

namespace {

// Upper case of ASCII letters only: accented letters keep their case, so names that differ only
// there stay apart.
QString upperAscii(QString text)
{
    for (QChar& c : text)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 0x20);
    return text;
}

void warning(const QString& text)
{
    services().dialogs->messageBox(text, BoxKind::Warning);
}

// The small data module's connection opened from the "DATABASE" section of config.ini.
bool connectFromDatabaseSection()
{
    ConfigRead(QStringLiteral("DATABASE"));
    TGlobalRutinsCore* core = GlobalRutinsCore();
    if (core)
        core->ConfigConnected = false;
    if (!fDataModule)
        return false;
    const bool connected = ConnectFromConfig(*fDataModule->MSC);
    if (core)
        core->ConfigConnected = connected;
    return connected;
}

// Groups of the running program and of every program (program id 0).
QString groupFilter(const QString& progId)
{
    return QStringLiteral("CSOP_PROG_ID = 0 or CSOP_PROG_ID =") + progId;
}

} // namespace

TLoginLogic::TLoginLogic(ConnectFn connect, TablesFn tables)
    : connect_(connect ? std::move(connect) : ConnectFn(connectFromDatabaseSection)),
      tables_(tables ? std::move(tables) : TablesFn([] { return UserTables(); }))
{}

TUserTables& TLoginLogic::tables() const
{
    TUserTables* t = tables_();
    if (!t)
        throw platform::Error(QStringLiteral("A felhasználói táblák nem érhetők el."));
    return *t;
}

QString TLoginLogic::Azonosito(qint64 progId, qint64 csopId, qint64 felhId)
{
    const auto pad = [](qint64 id) {
        return PadStr(QString::number(id), QStringLiteral("0"), 3, true, {});
    };
    return pad(progId) + pad(csopId) + pad(felhId);
}

QString TLoginLogic::Caption(const QString& programName)
{
    return programName + QStringLiteral(" belépés:");
}

void TLoginLogic::FormShow(const QString& programName)
{
    Probalkozas = 3;
    const bool connected = connect_();

    // The group list is filled anew or not at all: a failed load, a missing program or a missing
    // connection leaves it empty.
    csopItems.clear();
    TUserTables& t = tables();
    t.JogTablakBetolt();

    bool programFound =
        t.cdsProg->locate({QStringLiteral("PROG_ROVIDNEV")}, {upperAscii(programName)});
    if (programFound) {
        ProgId = t.cdsProg->fieldByName(QStringLiteral("PROG_ID")).asString();
    } else {
        services().dialogs->messageBox(QStringLiteral("Nincs \"") + programName +
                                           QStringLiteral("\" nevű program az adtbázisban!"),
                                       BoxKind::Error);
    }
    if (connected && programFound)
        CsopFeltolt();
}

void TLoginLogic::CsopFeltolt()
{
    csopItems.clear();
    if (ProgId.isEmpty())
        return; // no program: no group belongs to it
    platform::MemTable& csop = *tables().cdsCsop;
    csop.setFilter(groupFilter(ProgId));
    csop.setFiltered(true);
    for (csop.first(); !csop.eof(); csop.next())
        csopItems << csop.fieldByName(QStringLiteral("CSOP_NEV")).asString();
    csop.setFiltered(false);
}

void TLoginLogic::CsopValasztas(const QString& csopText)
{
    // The first group of this name among those listed, letter case ignored: a group of another
    // program with the same name is never taken.
    platform::MemTable& csop = *tables().cdsCsop;
    if (!ProgId.isEmpty()) {
        csop.setFilter(groupFilter(ProgId));
        csop.setFiltered(true);
        if (csop.locate({QStringLiteral("CSOP_NEV")}, {csopText}, {.caseInsensitive = true}))
            CsopId = csop.fieldByName(QStringLiteral("CSOP_ID")).asString();
        csop.setFiltered(false);
    }
    FelhFeltolt();
}

void TLoginLogic::FelhFeltolt()
{
    felhItems.clear();
    platform::MemTable& felh = *tables().cdsFelh;
    // Without a program or a group no user belongs to the set.
    felh.setFilter(ProgId.isEmpty() || CsopId.isEmpty()
                       ? QStringLiteral("FALSE")
                       : QStringLiteral("(FELH_PROG_ID=0 or FELH_PROG_ID=") + ProgId +
                             QStringLiteral(")") + QStringLiteral(" and FELH_CSOP_ID=") + CsopId);
    felh.setFiltered(true);
    for (felh.first(); !felh.eof(); felh.next())
        felhItems << felh.fieldByName(QStringLiteral("FELH_NEV")).asString();
}

void TLoginLogic::cbNevSelect(const QString& felhText)
{
    TUserTables& t = tables();
    platform::MemTable& felh = *t.cdsFelh;
    const QString wanted = upperAscii(felhText);
    for (felh.first(); !felh.eof(); felh.next()) {
        if (upperAscii(felh.fieldByName(QStringLiteral("FELH_NEV")).asString()) != wanted)
            continue;
        FelhNev = felh.fieldByName(QStringLiteral("FELH_NEV")).asString();
        FelhJelszo = felh.fieldByName(QStringLiteral("FELH_JELSZO")).asString();
        JogId = felh.fieldByName(QStringLiteral("FELH_JOG_ID")).asString();
        eAzon = Azonosito(felh.fieldByName(QStringLiteral("FELH_PROG_ID")).asInteger(),
                          felh.fieldByName(QStringLiteral("FELH_CSOP_ID")).asInteger(),
                          felh.fieldByName(QStringLiteral("FELH_ID")).asInteger());
        break;
    }
    if (t.cdsJog->locate({QStringLiteral("JOG_ID")}, {JogId}))
        eJog = t.cdsJog->fieldByName(QStringLiteral("JOG_NEV")).asString();
}

TLoginLogic::Outcome TLoginLogic::bBelepesClick(const QString& csopText, const QString& felhText,
                                                const QString& jelszo)
{
    // The unchecked login is a maker's tool: elsewhere Shift changes nothing.
    if (services().keys->shift() && IsMakerWorkstation()) {
        BelepesAzon = QStringLiteral("000000000");
        return Outcome::Close;
    }
    if (csopText.trimmed().isEmpty()) {
        warning(QStringLiteral("Kérem válasszon csoportot!"));
        return Outcome::FocusGroup;
    }
    if (felhText.trimmed().isEmpty()) {
        warning(QStringLiteral("Kérem válasszon felhasználót!"));
        return Outcome::FocusUser;
    }
    // Compared as stored and as typed, blanks included.
    if (jelszo == FelhJelszo && !jelszo.trimmed().isEmpty()) {
        BelepesAzon = eAzon.trimmed();
        return Outcome::Close;
    }
    --Probalkozas;
    if (Probalkozas > 0) {
        warning(QStringLiteral("Hibás Jelszó!\n\rMár csak ") + QString::number(Probalkozas) +
                QStringLiteral(" alkalommal próbálkozhat!"));
        return Outcome::Stay;
    }
    warning(QStringLiteral("Többszörös hibás próbálkozás!\n\rIndítsa újra a programot!"));
    BelepesAzon = QStringLiteral("X");
    return Outcome::Close;
}
