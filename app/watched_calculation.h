// One risk calculation run while the window stays alive: off the window's thread, with a progress
// dialog and its Cancel button once it has lasted a while.
#pragma once

#include <exception>
#include <optional>

#include "base/stop_request.h"
#include "risk/risk_calculation.h"

class QProgressDialog;
class QWidget;

namespace WFA {

inline constexpr int progress_dialog_delay_ms = 1000;  // quicker runs show no dialog at all

struct watched_result {
  std::optional<velmora::risk_outcome> outcome;  // none: failed (failure set) or cancelled (failure null)
  std::exception_ptr failure;
};

// Runs `request` and returns once it has ended. The dialog, window-modal over `window`, appears
// after `dialog_delay_ms`; Cancel stops the run at its next step, before anything is written, and
// the dialog says so until the run's thread has ended. Meanwhile the user's input to every other
// window is held back.
watched_result run_watched_calculation(velmora::risk_request request, QWidget* window,
                                       int dialog_delay_ms = progress_dialog_delay_ms);

// Cancel on `dialog` requests `stop`; the dialog then stays, saying 取り消し中 without its button,
// until its owner closes it once the work has ended.
void stop_on_cancel(QProgressDialog& dialog, velmora::stop_request& stop);

}  // namespace WFA
