// The terminal platform's signal handlers and the state they share with the program.
//
// The handlers only note a signal (and wake the wait through a pipe); the
// program acts on it between its own steps. A crash puts the terminal back
// from bytes prepared while all was well.
#pragma once

#include <termios.h>

#include <csignal>
#include <string_view>

namespace tutor {

// Written by the handlers; the read end wakes a poll.
extern int signal_pipe[2];
extern volatile sig_atomic_t pending_termination;  // the signal that asks us to end
extern volatile sig_atomic_t pending_resize;
extern volatile sig_atomic_t pending_stop;
extern volatile sig_atomic_t pending_continue;
// The crash handler puts saved_modes back only while the terminal is taken.
extern volatile sig_atomic_t terminal_taken;
extern struct termios saved_modes;

// Installs the handlers of termination, resize, stop, continue and crashes;
// a termination signal ignored by whoever started us stays ignored.
void install_handlers();
// Notes `sig` again after its default action was run (a stop).
void note_signal_again(int sig);
// The bytes a crash sends to leave the alternate screen and show the cursor.
void set_crash_bytes(std::string_view bytes);
// Empties the pipe the handlers write to.
void drain_signal_pipe();

}  // namespace tutor
