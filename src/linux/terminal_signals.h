// The terminal platform's signal handlers and the state they share with the program.
//
// A signal that ends the process (termination, a crash, any other whose
// default is the end) is acted on in its handler, wherever the program is:
// the terminal is put back without blocking, then the process ends by that
// signal. Resize, stop and continue are only noted (and wake the wait
// through a pipe); the program acts on them between its own steps.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <csignal>
#include <string_view>

namespace tutor {

// Written by the handlers; the read end wakes a poll.
extern int signal_pipe[2];
extern volatile sig_atomic_t pending_resize;
extern volatile sig_atomic_t pending_stop;
extern volatile sig_atomic_t pending_continue;

// Installs the handlers; a signal ignored by whoever started us (SIGHUP
// under nohup, say) stays ignored, and SIGPIPE and SIGXFSZ are ignored.
void install_handlers();
// Notes `sig` again after its default action was run (a stop).
void note_signal_again(int sig);
// Empties the pipe the handlers write to.
void drain_signal_pipe();

// What puts the terminal back: the modes it had, and the bytes that undo the
// program's settings (prepared anew whenever they change, kept whole however
// long they are). `output` is the terminal's output, opened once more without
// blocking where it can be.
void set_saved_modes(const termios& modes);
const termios& saved_modes();
void set_restore_bytes(std::string_view bytes);
void open_restore_output();
// What standard error gets when a signal ends the process, after the
// terminal is back: the reasons of the device faults (prepared anew when they
// change, kept whole however long). `output` is standard error, opened once
// more without blocking where it is no regular file.
void set_exit_text(std::string_view text);
void open_exit_output();
// A process of ours (the print command) that a signal ending the process
// ends too; 0 for none.
void set_child_to_end(pid_t pid);
// From here on a signal that ends the process puts the terminal back.
void mark_terminal_taken();
// Puts the terminal back once after mark_terminal_taken(): its modes, then
// the restore bytes. It never blocks: where the terminal takes no more
// output, what waits for it is dropped to make room. Async-signal-safe.
void put_terminal_back();

}  // namespace tutor
