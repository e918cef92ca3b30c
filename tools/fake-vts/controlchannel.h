#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QHash>
#include <QStringList>

#include <functional>

class QLocalServer;
class QSocketNotifier;

namespace fakevts {

class Simulator;

// Text commands that steer the simulator, one per line, each answered with "ok" or
// "error <text>": load <modelID>, unload, press <hotkeyID> (a key press at VTube Studio),
// rename-hotkey <hotkeyID> <name> (a hotkey config change), event-order event-first|answer-first
// (where a trigger's event goes relative to its answer), drop, policy allow|deny|never, revoke,
// delay <ms>, effects-window open|closed, faults <seed>|off, quit. They come on stdin (answers on
// stdout) and, when asked for, on a local socket that only the same user may open.
class ControlChannel : public QObject {
    Q_OBJECT
public:
    explicit ControlChannel(Simulator &simulator, QObject *parent = nullptr);

    // Runs one command line; blank lines give an empty answer.
    QString execute(const QString &line);
    // A command of another part of the simulator: `run` gets the words after the name and
    // returns the answer line.
    void addCommand(const QString &name, std::function<QString(const QStringList &)> run);

    bool listenLocal(const QString &path, QString *error);
    // With quitAtEnd, the end of stdin counts as "quit": a parent that dies without stopping
    // us (a crashed test) does not leave a simulator behind.
    void readStdin(bool quitAtEnd);

Q_SIGNALS:
    // After "quit" was answered.
    void quitRequested();

private:
    void onStdinReady();
    void takeLines(QByteArray &buffer, const std::function<void(const QString &)> &answer);

    Simulator &m_simulator;
    QHash<QString, std::function<QString(const QStringList &)>> m_extra;
    QLocalServer *m_local = nullptr;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_stdinBuffer;
    bool m_quitting = false;
    bool m_quitAtEnd = false;
};

} // namespace fakevts
