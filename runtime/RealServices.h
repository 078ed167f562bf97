#pragma once

// The window layer plugs the window system's keys, dialogs and clipboard in as the defaults of
// services() (runtime/Services.h) before main() runs, in every program that links it: a program
// of the family sets up no seams of its own. The layer's link options keep this symbol, and with
// it the piece that plugs them in, in every such program.
extern "C" void merkant_window_services();
