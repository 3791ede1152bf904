#ifndef RAVLIN_TESTING_RUN_TIME_ERRORS_H_
#define RAVLIN_TESTING_RUN_TIME_ERRORS_H_

// For tests: the run-time error a step raises.

#include <optional>

#include "runtime/run_time_error.h"

namespace ravlin {

/// Runs `step` and gives the run-time error it raised, none when it raised none.
template <typename Step>
std::optional<RunTimeError> errorRaisedBy(Step&& step) {
  try {
    step();
  } catch (const RunTimeError& raised) {
    return raised;
  }
  return std::nullopt;
}

/// Runs `step` and gives the number of the run-time error it raised, 0 when none.
template <typename Step>
int errorOf(Step&& step) {
  const std::optional<RunTimeError> raised = errorRaisedBy(step);
  return raised ? raised->number() : 0;
}

}  // namespace ravlin

#endif  // RAVLIN_TESTING_RUN_TIME_ERRORS_H_
