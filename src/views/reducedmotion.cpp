/*
 * Finds out whether the platform asks for reduced motion, and offers the answer at once as a best
 * guess or through a callback when it is final. One Reading for the whole process holds the state:
 * ask() queries the platform the first time only, and settle() stores the result and passes it to
 * those waiting. Windows answers directly; elsewhere gsettings runs as a child process, with the
 * GTK settings files as the fallback.
 */
#include "views/reducedmotion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtGlobal>

#include <optional>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#endif

namespace kumopad {

namespace {

#if defined(Q_OS_WIN)
bool readPreference() {
    BOOL animate = TRUE;
    // A failed query counts as no wish for reduced motion.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return false;
    return animate == FALSE;
}
#else
// GNOME keeps the setting in dconf; gsettings is the supported way to read it.
std::optional<bool> parseGSettings(const QByteArray &output) {
    // The setting says whether animations are enabled, so the answer is inverted: "false" means
    // reduced motion. Other output gives no answer and leaves it to the settings files.
    const QByteArray answer = output.trimmed();
    if (answer == "false")
        return true;
    if (answer == "true")
        return false;
    return std::nullopt;
}

// Other GTK desktops write gtk-enable-animations into the GTK settings files.
std::optional<bool> fromGtkSettings() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The GTK 4 file wins; one that is missing or lacks the key passes the question on to GTK 3.
    for (const char *version : {"gtk-4.0", "gtk-3.0"}) {
        const QString path =
            QDir(config).filePath(QLatin1String(version) + QStringLiteral("/settings.ini"));
        if (!QFile::exists(path))
            continue;
        QSettings ini(path, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("Settings/gtk-enable-animations"));
        if (!value.isValid())
            continue;
        const QString text = value.toString().trimmed().toLower();
        return text == u"false" || text == u"0";
    }
    return std::nullopt;
}

#endif

// While gsettings runs, `asked` is true and `answer` still empty; requests made in that time queue
// up in `waiting`.
struct Reading {
    std::optional<bool> answer; // the platform's final answer, once it is in
    bool asked = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiting;

    void settle(bool reduced) {
        answer = reduced;
        // The list is moved out first, so a callback that asks again cannot change it during the
        // loop. Contexts destroyed in the meantime are skipped.
        auto callbacks = std::move(waiting);
        waiting.clear();
        for (auto &[context, callback] : callbacks)
            if (context)
                QMetaObject::invokeMethod(context, [callback, reduced] { callback(reduced); });
    }
};

Reading &reading() {
    static Reading r;
    return r;
}

// Starts asking the platform; settles the reading when the answer is in.
void ask() {
    Reading &r = reading();
    if (r.asked)
        return;
    r.asked = true;
#if defined(Q_OS_WIN)
    r.settle(readPreference());
#else
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty() || !QCoreApplication::instance()) {
        r.settle(fromGtkSettings().value_or(false));
        return;
    }
    // The timer is a child of the process object, so deleteLater() on the process removes both.
    auto *process = new QProcess(QCoreApplication::instance());
    // A desktop whose settings service hangs must not keep animations undecided for long.
    auto *deadline = new QTimer(process);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, process, [process] { process->kill(); });
    QObject::connect(process, &QProcess::finished, process,
                     [process](int code, QProcess::ExitStatus status) {
                         std::optional<bool> gnome;
                         // A process killed at the deadline does not end as NormalExit, so `gnome`
                         // stays empty and the files decide.
                         if (status == QProcess::NormalExit && code == 0)
                             gnome = parseGSettings(process->readAllStandardOutput());
                         process->deleteLater();
                         reading().settle(gnome ? *gnome : fromGtkSettings().value_or(false));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         // A process that failed to start never emits finished(), so this case
                         // must settle the reading itself.
                         if (error != QProcess::FailedToStart)
                             return; // a crash or a kill ends in finished()
                         process->deleteLater();
                         reading().settle(fromGtkSettings().value_or(false));
                     });
    process->start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                               QStringLiteral("enable-animations")});
    deadline->start(2000);
#endif
}

} // namespace

// Does not start a query. Until the final answer is in, it returns a guess, which off Windows is
// read from the files once and may differ from what gsettings says later.
bool platformPrefersReducedMotion() {
    const Reading &r = reading();
    if (r.answer)
        return *r.answer;
#if defined(Q_OS_WIN)
    return readPreference();
#else
    static const bool fromFiles = fromGtkSettings().value_or(false);
    return fromFiles;
#endif
}

void readPlatformReducedMotion(QObject *context, std::function<void(bool)> answer) {
    Reading &r = reading();
    if (r.answer) {
        // With the answer known, the callback runs before this function returns.
        answer(*r.answer);
        return;
    }
    // Must come before ask(), which can settle the reading before it returns; a waiter added
    // afterwards would never be called.
    r.waiting.emplace_back(context, std::move(answer));
    ask();
}

} // namespace kumopad
