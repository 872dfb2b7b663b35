/*
 * Opens a master and slave pair, puts the slave in raw mode and hands both descriptors back with
 * the device path. Each failure goes through closePseudoTerminal(), which copes with a half-opened
 * pair because unopened descriptors stay at -1.
 */
#include "emulator/pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarnix::emulator {

namespace {

bool makeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B1000000);
    cfsetospeed(&tio, B1000000);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

bool openPseudoTerminal(PseudoTerminal& terminal, std::string& error) {
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) {
        // The message is built before the cleanup, since close() may overwrite errno.
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        closePseudoTerminal(terminal);
        return false;
    }
    const char* name = ptsname(terminal.master);
    if (name == nullptr) {
        error = "cannot name the pseudo-terminal";
        closePseudoTerminal(terminal);
        return false;
    }
    // ptsname() returns storage that a later call can overwrite, so the path is kept as a copy.
    terminal.path = name;
    terminal.slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (terminal.slave < 0 || !makeRaw(terminal.slave)) {
        error = std::string("cannot set up ") + name + ": " + std::strerror(errno);
        closePseudoTerminal(terminal);
        return false;
    }
    return true;
}

void closePseudoTerminal(PseudoTerminal& terminal) {
    if (terminal.slave >= 0) ::close(terminal.slave);
    if (terminal.master >= 0) ::close(terminal.master);
    // Back to -1, so a second call closes nothing, least of all a reused descriptor number.
    terminal = PseudoTerminal{};
}

}  // namespace quarnix::emulator
