#pragma once

namespace platform {

// Thrown out of a long wait of a step (the setup program, a statement) when the operator chose
// to abandon the step, for example by closing its window. Deliberately not a std::exception, so
// that the step's own error handling, which reports errors and carries on, lets it pass to the
// window that runs the step.
struct StepAbandoned {};

// The operator's request to abandon the running step; cleared when the next step starts.
void RequestStepAbandon();
void ClearStepAbandon();
bool StepAbandonRequested();
// Throws StepAbandoned when abandoning was requested.
void ThrowIfStepAbandoned();

} // namespace platform
