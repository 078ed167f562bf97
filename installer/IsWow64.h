#pragma once

// Whether the operating system is 64-bit (also for a native 64-bit process on 64-bit Windows).
// Raises platform::Error "Invalid handle" when the operating system cannot answer.
bool IsWow64();
