#pragma once

// The real kumopad program in a home of its own against the simulator, and its command line:
// the fixture of the tests that drive a running Kumopad from outside.

#include "fakevtsprocess.h"

#include "base/json.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace kumopad::testing {

struct CliResult {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

class KumopadProcess {
public:
    // `models`: the simulator's model file; `profile`: the stored profile of its loaded model
    // (hotkey_meta, combos, schedules), written to the store before the program starts.
    KumopadProcess();
    ~KumopadProcess();

    QString program() const { return m_program; }
    QString home() const { return m_home.path(); }
    QString runtimeDir() const;
    QString storePath() const;
    QString socketPath() const;
    FakeVtsProcess &simulator() { return m_sim; }

    // Extra variables for the program and its command line (e.g. DBUS_SESSION_BUS_ADDRESS).
    void setEnv(const QString &name, const QString &value) { m_extraEnv.insert(name, value); }
    QProcessEnvironment environment() const;

    bool startSimulator(const Json &models);
    // Seeds the store with the simulator's port and `profile` for `modelId`, starts the program
    // and waits until its deck shows `hotkeys` hotkeys of a connected instance.
    bool start(const QString &modelId, const Json &profile, int hotkeys);
    void stop();

    // Runs `kumopad args...` to its end.
    CliResult run(const QStringList &args, int timeoutMs = 60000) const;
    // Starts `kumopad args...` without waiting.
    std::unique_ptr<QProcess> launch(const QStringList &args) const;
    // The answer of `kumopad list --json` / `status --json` (null when it failed).
    Json json(const QString &command) const;

    QByteArray programOutput();

private:
    QTemporaryDir m_home;
    QString m_program;
    FakeVtsProcess m_sim;
    QProcess m_process;
    QByteArray m_output;
    QProcessEnvironment m_extraEnv;
};

// A model file with one model of the given hotkeys ({id, name} pairs, animations).
Json modelFile(const QString &modelId, const QString &modelName,
               const QList<std::pair<QString, QString>> &hotkeys);

} // namespace kumopad::testing
