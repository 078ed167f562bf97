#pragma once

// Names the running program for the desktop: the application name, which the plain message box
// takes as its caption. No display name is set, because Qt appends a display name to every window
// caption ("ÜZENET - Merkant telepítő"), and the family's captions must stand as written.
void NameTheProgram();
