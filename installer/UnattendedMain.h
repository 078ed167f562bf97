#pragma once

// The setup program without a window: parses the command line (help, checks), fills the program's
// state, opens nothing but the wizard's two connections, runs the steps and gives the exit code.
// Needs no display.
int UnattendedMain(int argc, char** argv);
