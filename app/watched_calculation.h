// One risk calculation run while the window stays alive: off the window's thread, with a progress
// dialog and its Cancel button once it has lasted a while.
#pragma once

#include <exception>
#include <optional>

#include "risk/risk_calculation.h"

class QWidget;

namespace WFA {

inline constexpr int progress_dialog_delay_ms = 1000;  // quicker runs show no dialog at all

struct watched_result {
  std::optional<velmora::risk_outcome> outcome;  // none: failed (failure set) or cancelled (failure null)
  std::exception_ptr failure;
};

// Runs `request` and returns once it has ended. The dialog, window-modal over `window`, appears
// after `dialog_delay_ms`; Cancel stops the run at its next step, before anything is written.
// Meanwhile the user's input to every other window is held back.
watched_result run_watched_calculation(velmora::risk_request request, QWidget* window,
                                       int dialog_delay_ms = progress_dialog_delay_ms);

}  // namespace WFA
