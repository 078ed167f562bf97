#include "runtime/Globals.h"

QString ProgramDir, ProgramName, TerminalName, WindowsUserName, TempTablePrefix;
QString Param0, Param1, Param2, Param3, Param4, Param5, Param6, Param7, Param8, Param9;
QString ConnServer, ConnDataBase, ConnAuthentication, ConnUsername, ConnPassword;
QString VersionMajor, VersionMinor, VersionRelease, VersionBuild, VersionCode;
QString AuditUserName;
QString DefaultCustomerCategory;

QString& ParamRef(int i)
{
    static QString* const params[10] = {&Param0, &Param1, &Param2, &Param3, &Param4,
                                        &Param5, &Param6, &Param7, &Param8, &Param9};
    return *params[i];
}

void ResetGlobals()
{
    for (QString* s : {&ProgramDir, &ProgramName, &TerminalName, &WindowsUserName, &TempTablePrefix,
                       &ConnServer, &ConnDataBase, &ConnAuthentication, &ConnUsername,
                       &ConnPassword, &VersionMajor, &VersionMinor, &VersionRelease, &VersionBuild,
                       &VersionCode, &AuditUserName, &DefaultCustomerCategory})
        s->clear();
    for (int i = 0; i < 10; ++i)
        ParamRef(i).clear();
}
