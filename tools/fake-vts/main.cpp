// fake-vts: a simulated VTube Studio for integration tests and demos.
//
//   fake-vts --port N [--model-file FILE] [--token-policy allow|deny|never] [--delay-ms N]
//            [--log FILE] [--control PATH] [--tokens FILE] [--quit-on-eof] [--faults SEED]
//            [--broadcast HOST:PORT] [--window-title TEXT]
//
// The first line on stdout is "listening <port>" (with --port 0 the port is picked freely).
// Commands are read from stdin and from the --control local socket; see controlchannel.h, and
// "api on|off" (broadcast.h), the user switching the API in the settings.

#include "broadcast.h"
#include "controlchannel.h"
#include "messagelog.h"
#include "modelcatalog.h"
#include "simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace fakevts;

namespace {

// Gives the exit code for start-up problems with the options or the files they name; a port that
// cannot be opened ends with 1 instead.
int usageError(const QString &text) {
    std::fprintf(stderr, "fake-vts: %s\n", text.toUtf8().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    // Start-up goes from checking to acting: the options and the model file are validated first,
    // then the log is opened, the simulator listens and the control inputs are attached. The
    // "listening" line comes last, so a parent that has read it can connect and send commands at
    // once.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-vts"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("A simulated VTube Studio Public API."));
    cli.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1; 0 picks a free one."),
                                  QStringLiteral("N"));
    // FAKE_VTS_MODELS_DIR has to be defined by the build as a string literal, because it is joined
    // to the file name at compile time.
    const QCommandLineOption modelFile(
        QStringLiteral("model-file"), QStringLiteral("Model description (JSON)."),
        QStringLiteral("FILE"), QStringLiteral(FAKE_VTS_MODELS_DIR "/sample.json"));
    const QCommandLineOption policy(QStringLiteral("token-policy"),
                                    QStringLiteral("Answer to token requests: allow, deny, never."),
                                    QStringLiteral("POLICY"), QStringLiteral("allow"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Delay before every answer."),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Message log (JSON lines); stderr when absent."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Local socket for control commands."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption tokens(QStringLiteral("tokens"),
                                    QStringLiteral("Keep issued tokens in this file."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption quitOnEof(QStringLiteral("quit-on-eof"),
                                       QStringLiteral("Quit when stdin ends."));
    const QCommandLineOption faults(
        QStringLiteral("faults"),
        QStringLiteral("Misbehave on a schedule drawn from SEED: drops, late, lost, garbage and "
                       "binary answers, random errors, unanswered prompts, restarts."),
        QStringLiteral("SEED"));
    const QCommandLineOption broadcast(
        QStringLiteral("broadcast"),
        QStringLiteral("Announce the API state every 2 s to this IPv4 HOST:PORT (VTube Studio's "
                       "server discovery; it uses port 47779 on the network)."),
        QStringLiteral("HOST:PORT"));
    // Used only together with --broadcast.
    const QCommandLineOption windowTitle(QStringLiteral("window-title"),
                                         QStringLiteral("Window title in the announcement."),
                                         QStringLiteral("TEXT"), QStringLiteral("VTube Studio"));
    cli.addOptions({port, modelFile, policy, delay, log, control, tokens, quitOnEof, faults,
                    broadcast, windowTitle});
    // Handles --help and unknown options itself by printing a text and ending the process, so the
    // code below sees only options declared above.
    cli.process(app);

    bool ok = false;
    const uint portNumber = cli.value(port).toUInt(&ok);
    // Without --port the value is empty and does not parse either. The upper limit makes the later
    // cast to quint16 lossless.
    if (!cli.isSet(port) || !ok || portNumber > 65535)
        return usageError(QStringLiteral("--port N is required (0 to 65535)"));
    const auto tokenPolicy = tokenPolicyFromName(cli.value(policy));
    if (!tokenPolicy)
        return usageError(QStringLiteral("--token-policy is allow, deny or never"));
    const int delayMs = cli.value(delay).toInt(&ok);
    if (!ok || delayMs < 0)
        return usageError(QStringLiteral("--delay-ms takes milliseconds, 0 or more"));

    std::optional<BroadcastTarget> broadcastTarget;
    // The text is parsed only when the option is given. Without it the target stays empty, and no
    // broadcaster is created further down.
    if (cli.isSet(broadcast) && !(broadcastTarget = broadcastTargetFromText(cli.value(broadcast))))
        return usageError(QStringLiteral("--broadcast takes an IPv4 HOST:PORT"));

    // Parsed even when the option is absent, in which case ok is false and means nothing; the
    // isSet test keeps that from being reported as an error.
    const quint64 faultSeed = cli.value(faults).toULongLong(&ok);
    if (cli.isSet(faults) && !ok)
        return usageError(QStringLiteral("--faults takes a number"));

    auto catalog = loadCatalog(cli.value(modelFile));
    if (!catalog)
        return usageError(catalog.error());

    // Declared before the simulator that is built with it, so it is destroyed after it.
    MessageLog messageLog;
    QString error;
    if (!messageLog.open(cli.value(log), &error))
        return usageError(QStringLiteral("cannot open the log: %1").arg(error));

    Simulator simulator(std::move(catalog).value(), messageLog);
    // Policy, delay and token store are set before listen(), so they are in place for the first
    // client.
    simulator.setTokenPolicy(*tokenPolicy);
    simulator.setReplyDelay(delayMs);
    if (cli.isSet(tokens))
        if (const auto status = simulator.setTokenStore(cli.value(tokens)); !status)
            return usageError(status.error());
    // With --port 0 the real number is known only after this call, which is why the code below
    // asks simulator.port() and does not use portNumber.
    if (!simulator.listen(quint16(portNumber), &error)) {
        std::fprintf(stderr, "fake-vts: cannot listen on 127.0.0.1:%u: %s\n", portNumber,
                     error.toUtf8().constData());
        return 1;
    }

    if (cli.isSet(faults))
        simulator.setFaults(std::make_unique<FaultPlan>(faultSeed));

    ControlChannel channel(simulator);
    // A client may connect from here on, but its lines are handled only once app.exec() runs. By
    // then the "api" command below is registered too.
    if (cli.isSet(control) && !channel.listenLocal(cli.value(control), &error))
        return usageError(QStringLiteral("cannot open the control socket: %1").arg(error));
    std::unique_ptr<Broadcaster> broadcaster;
    if (broadcastTarget) {
        broadcaster = std::make_unique<Broadcaster>(*broadcastTarget, cli.value(windowTitle));
        broadcaster->start(simulator.port());
    }
    // Gets a null broadcaster when --broadcast is absent.
    ApiSwitch apiSwitch(simulator, broadcaster.get(), simulator.port());
    // The lambda refers to apiSwitch, a local declared after the channel and therefore destroyed
    // before it. That works because commands run only inside app.exec(), while both exist.
    channel.addCommand(QStringLiteral("api"),
                       [&apiSwitch](const QStringList &args) { return apiSwitch.command(args); });
    channel.readStdin(cli.isSet(quitOnEof));
    // Arrives one turn of the event loop after the "quit" command, when its answer has been handed
    // to the output. The simulator is closed before the loop is told to end.
    QObject::connect(&channel, &ControlChannel::quitRequested, &app, [&] {
        simulator.close();
        app.quit();
    });

    std::printf("listening %u\n", unsigned(simulator.port()));
    // Stdout to a pipe is buffered in blocks, so without the flush a waiting parent would not see
    // the line.
    std::fflush(stdout);
    return app.exec();
}
