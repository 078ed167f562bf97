/*
 * Builds and tears down the program-wide objects held in global pointers. Creation runs in a fixed
 * order and destruction runs in the reverse order. The reset then clears the shared state.
 */
#include "app/ProgramObjects.h"

#include "dbutil/SharedColors.h"
#include "dbutil/uMerkantRutins.h"
#include "runtime/Globals.h"
#include "runtime/Log.h"
#include "runtime/Params.h"
#include "runtime/uDataModule.h"
#include "runtime/uGlobalDB.h"
#include "runtime/uGlobalRutins.h"
#include "runtime/uKezdoKep.h"
#include "transfer/uGlobalFTP.h"
#include "users/uLogin.h"

namespace {

// Deleting through a reference and nulling the pointer lets later checks such as if (fGlobalFTP)
// see the object as gone. A second destroy then deletes null, which does nothing.
template <typename T> void destroy(T*& object)
{
    delete object;
    object = nullptr;
}

} // namespace

void ResetProgramState()
{
    ResetGlobals();
    ClearLog();
    ResetParamSettings();
    for (unsigned int* c :
         {&SharedColor1, &SharedColor2, &SharedColor3, &SharedColor4, &SharedColor5, &SharedColor6})
        *c = 0;
}

void CreateProgramObjects(const QString& executablePath)
{
    // Each object is complete (its creation handler has run) before the next one exists.
    fLogin = new TfLogin();
    fGlobalDB = new TfGlobalDB();
    fGlobalRutins = new TfGlobalRutins(executablePath);
    GlobalFtpWindow();
    fDataModule = new TfDataModule();
    fKezdoKep = new TfKezdoKep();
    fMerkantRutins = new TfMerkantRutins();
}

// Leaves every global pointer null when it returns.
void DestroyProgramObjects()
{
    destroy(fMerkantRutins);
    destroy(fKezdoKep);
    destroy(fDataModule);
    destroy(fGlobalFTP);
    destroy(fGlobalRutins);
    destroy(fGlobalDB);
    destroy(fLogin);
}
