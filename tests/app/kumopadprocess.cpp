/*
 * Runs the kumopad program against a simulated VTube Studio in a temporary home folder, and runs
 * its command line as further processes of the same binary. startSimulator() comes first, because
 * start() writes the simulator's port into the store before it launches the program. The program
 * and its commands get the same environment(), so they share one home and one runtime folder.
 * start() uses the status command itself to find out when the program is ready.
 */
#include "kumopadprocess.h"

#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "testmain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace kumopad::testing {

KumopadProcess::KumopadProcess() {
    m_program = QFileInfo(fakeVtsPath()).dir().filePath(QStringLiteral("kumopad"));
    QDir().mkpath(runtimeDir());
    // The runtime folder is meant to be open to its owner alone; mkpath() by itself leaves the
    // mode to the umask.
    QFile::setPermissions(runtimeDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // programOutput() reads one channel, so stderr is merged into it. Processes from launch() keep
    // the two apart, which run() relies on.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

// Members are destroyed after this body, so the program is gone before the simulator and the home
// folder are.
KumopadProcess::~KumopadProcess() { stop(); }

QString KumopadProcess::runtimeDir() const { return m_home.filePath(QStringLiteral("run")); }

// This is the default data folder below HOME, right only while XDG_DATA_HOME is unset;
// environment() removes that variable.
QString KumopadProcess::storePath() const {
    return m_home.filePath(QStringLiteral(".local/share/Tokinoya Studio/Kumopad/kumopad.sqlite3"));
}

QString KumopadProcess::socketPath() const {
    return QDir(runtimeDir()).filePath(QStringLiteral("kumopad.sock"));
}

QProcessEnvironment KumopadProcess::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "KUMOPAD_TEST_CHILD", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No session bus unless a test gives one: the user's own must never be touched.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
    // Inserted last, so a test's value wins over everything set above, the bus address included.
    for (const QString &name : m_extraEnv.keys())
        env.insert(name, m_extraEnv.value(name));
    return env;
}

bool KumopadProcess::startSimulator(const Json &models) {
    const QString path = m_home.filePath(QStringLiteral("models.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::fromStdString(models.dump())) < 0)
        return false;
    // QFile buffers its writes; without the close the simulator could find the file empty or cut
    // short.
    file.close();
    return m_sim.start(0, {QStringLiteral("--model-file"), path});
}

bool KumopadProcess::start(const QString &modelId, const Json &profile, int hotkeys) {
    {
        // The inner block lets go of the store before the program opens the same file.
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        std::unique_ptr<KvStore> kv = KvStore::open(storePath());
        if (!kv)
            return false;
        ConfigStore config(*kv);
        Json record{{"language", "English"},
                    {"instances", Json::array({Json{{"id", "i1"},
                                                    {"port", m_sim.port()},
                                                    {"label", "Main"},
                                                    {"authToken", nullptr}}})},
                    {"modelProfiles", Json{{toStd(modelId), profile}}}};
        if (!config.saveConfig(ConfigStore::overlay(ConfigStore::defaults(), record)))
            return false;
    }
    m_process.setProcessEnvironment(environment());
    m_process.start(m_program, {});
    // A started process is not yet a ready one, hence the polling below. Each try runs a whole
    // status command; a failed one gives null and counts as not ready.
    if (!m_process.waitForStarted(10000))
        return false;
    // Ready once the deck of a connected instance is there.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const Json status = json(QStringLiteral("status"));
        if (status.is_object() && status.value("connected", 0) == 1 &&
            status.value("hotkeys", 0) == hotkeys)
            return true;
        // qWait() keeps the event loop running between tries, which a plain sleep would not.
        QTest::qWait(200);
    }
    return false;
}

void KumopadProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

// readAll() drains the process, so the text is collected in m_output: each call returns everything
// so far, including output from before a stop().
QByteArray KumopadProcess::programOutput() {
    m_output += m_process.readAll();
    return m_output;
}

// The caller owns the process, and dropping the pointer while it runs kills it.
std::unique_ptr<QProcess> KumopadProcess::launch(const QStringList &args) const {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment());
    p->start(m_program, args);
    return p;
}

// Code -1 stands for a timeout, a failed start or a crash. In the first two cases both outputs
// stay empty, even if something was printed before the kill.
CliResult KumopadProcess::run(const QStringList &args, int timeoutMs) const {
    const auto p = launch(args);
    CliResult r;
    if (!p->waitForFinished(timeoutMs)) {
        p->kill();
        p->waitForFinished(5000);
        return r;
    }
    r.code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = p->readAllStandardOutput();
    r.err = p->readAllStandardError();
    return r;
}

Json KumopadProcess::json(const QString &command) const {
    const CliResult r = run({command, QStringLiteral("--json")});
    if (r.code != 0)
        return nullptr;
    return parseJson(r.out).value_or(nullptr);
}

// The file name follows from the hotkey's name: {"h1", "Wave"} gets "Wave.motion3.json". The one
// model is also the loaded one.
Json modelFile(const QString &modelId, const QString &modelName,
               const QList<std::pair<QString, QString>> &hotkeys) {
    Json list = Json::array();
    for (const auto &[id, name] : hotkeys)
        list.push_back(Json{{"hotkeyID", toStd(id)},
                            {"name", toStd(name)},
                            {"type", "TriggerAnimation"},
                            {"file", toStd(name) + ".motion3.json"}});
    return Json{{"vTubeStudioVersion", "1.28.15"},
                {"loadedModel", toStd(modelId)},
                {"models", Json::array({Json{{"modelID", toStd(modelId)},
                                             {"modelName", toStd(modelName)},
                                             {"vtsModelName", toStd(modelName) + ".vtube.json"},
                                             {"vtsModelIconName", ""},
                                             {"hotkeys", list},
                                             {"expressions", Json::array()}}})}};
}

} // namespace kumopad::testing
