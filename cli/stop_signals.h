// Stopping a command by SIGINT or SIGTERM: the handlers only set the process's stop request,
// which the work looks at between its steps (records read, EM steps, scan rows, genotypes); the
// command then writes nothing more and ends with 128 + the signal's number, as a shell reports a
// command the signal ended.
#pragma once

#include "base/stop_request.h"

// Installs the handlers of SIGINT and SIGTERM. The commands that check the stop call it before
// their work; the others keep the signals' default, ending at once.
void install_stop_handlers();

// The process's stop request, set by either signal.
const velmora::stop_request& command_stop();

// Throws run_cancelled once a signal has asked the command to stop: called before each output is
// written.
inline void check_command_stop() { velmora::check_stop(&command_stop()); }

// Says on standard error that the command was stopped, and returns its exit status: 130 after
// SIGINT, 143 after SIGTERM.
int report_stopped();
