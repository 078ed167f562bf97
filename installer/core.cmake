target_sources(installer_core PRIVATE
  SetupCommands.h SetupCommands.cpp
  SqlQuote.h SqlQuote.cpp
  CreateScript.h CreateScript.cpp
  RestoreScript.h RestoreScript.cpp
  InstallerSettings.h InstallerSettings.cpp
  IsWow64.h IsWow64.cpp
  InstallWizard.h InstallWizard.cpp
  SetupOutcome.h SetupOutcome.cpp
  SaPasswordPolicy.h SaPasswordPolicy.cpp
  UnattendedOptions.h UnattendedOptions.cpp
  UnattendedSetup.h UnattendedSetup.cpp
  UnattendedMain.h UnattendedMain.cpp
)
