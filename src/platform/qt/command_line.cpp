/*
 * Turns the arguments into a CommandLine that tells the caller what to do: an action, the text
 * that goes with it and the option values. Nothing is printed and the program is not ended here;
 * parse failures, stray arguments and contradictory options come back as an Error with the help
 * text below the message. CommandLineExitCode then gives the status to end with.
 */
#include "platform/qt/command_line.h"

#include <QCommandLineParser>

namespace quarnix {

CommandLine ParseCommandLine(const QStringList& arguments, const QString& version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The program for the Quarnix II two-channel USB oscilloscope.\n"
                       "Scripted captures without a window: quarnix capture --help"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Probe this serial device first (as QUARNIX_DEVICE does)."),
                                    QStringLiteral("path"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Try the program without hardware: start the instrument emulator "
                                                 "installed beside it and connect to it."));
    const QCommandLineOption recordWire(
        QStringLiteral("record-wire"),
        QStringLiteral("Record every byte to and from the instrument, with its time, into this file "
                       "(for a problem report; quarnix-emulator --replay plays it back)."),
        QStringLiteral("file"));
    const QCommandLineOption diagnose(
        QStringLiteral("diagnose"),
        QStringLiteral("Write a diagnostic report (system, serial devices, rights, the instrument) to "
                       "standard output, or to the file after it, and end. Needs no display."));
    parser.addOption(device);
    parser.addOption(demo);
    parser.addOption(recordWire);
    parser.addOption(diagnose);
    // The GUI application reads its own options (-platform offscreen, -style Fusion) later; they
    // are no usage errors.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared with a value so that "-platform offscreen" takes both words; without one,
    // "offscreen" would be left as a positional argument and refused below.
    for (const char* name : {"platform", "platformtheme", "style", "stylesheet", "display", "geometry",
                             "qwindowgeometry", "qwindowtitle", "qwindowicon", "session"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    // Unlike the options above it takes no value, so the word after it is read on its own.
    QCommandLineOption reverse(QStringLiteral("reverse"));
    reverse.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(reverse);

    CommandLine line;
    // parse returns false on a failure, where process would print the message and end the program
    // itself.
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::Error;
        line.text = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.text =
            QStringLiteral("Unexpected argument '%1'.\n").arg(parser.positionalArguments().first()) + parser.helpText();
        return line;
    }
    // addHelpOption also registers help-all, which is asked for by name. Help is tested first, so
    // --help together with --demo and --device shows the help and not the conflict.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.action = CommandLine::Action::Help;
        line.text = parser.helpText();
    } else if (parser.isSet(versionOption)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("quarnix ") + version + QLatin1Char('\n');
    } else if (parser.isSet(demo) && parser.isSet(device)) {
        line.action = CommandLine::Action::Error;
        line.text = QStringLiteral("--demo and --device exclude each other.\n") + parser.helpText();
    }
    // Filled in for help, version and the conflict too, but not after the two early returns. An
    // option that was not given yields an empty string.
    line.device = parser.value(device);
    line.recordWire = parser.value(recordWire);
    line.demo = parser.isSet(demo);
    return line;
}

// Help and version count as success; 2 is also what the capture command returns for a usage error.
int CommandLineExitCode(const CommandLine& line) { return line.action == CommandLine::Action::Error ? 2 : 0; }

}  // namespace quarnix
