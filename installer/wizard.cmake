target_sources(installer_ui PRIVATE
  uMerkantInstall.h uMerkantInstall.cpp
  WizardArt.h WizardArt.cpp
)
