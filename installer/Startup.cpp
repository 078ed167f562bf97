#include "installer/Startup.h"

#include "app/ProgramObjects.h"
#include "installer/uMerkantInstall.h"

void CreateFamilyObjects(const QString& executablePath)
{
    DestroyFamilyObjects();
    // The wizard comes first, complete before the objects every program has.
    fMerkantInstall = new TfMerkantInstall();
    CreateProgramObjects(executablePath);
}

void DestroyFamilyObjects()
{
    DestroyProgramObjects();
    delete fMerkantInstall;
    fMerkantInstall = nullptr;
    ResetProgramState();
}
