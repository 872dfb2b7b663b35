#pragma once

#include <QString>
#include <QStringList>

namespace quarnix {

// What the quarnix command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // The serial device to probe first (as QUARNIX_DEVICE names it); empty for none.
    QString device;
    // Start the emulator installed beside the program and connect to it.
    bool demo = false;
    // Record the wire traffic into this file from the start; empty for none.
    QString recordWire;
    // For Help, Version and Error: what to print (Error: the problem, then the usage).
    QString text;
};

// Parses the arguments (the program's name first). Needs a QCoreApplication for the program name
// the usage shows.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& version);

// The exit code of a command line that asks for no run: 0 after help or version, 2 after an error.
int CommandLineExitCode(const CommandLine& line);

}  // namespace quarnix
