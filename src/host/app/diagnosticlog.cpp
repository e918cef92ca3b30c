/*
 * Takes over Qt's message handler and writes each message as one line to stderr and, when it is
 * open, to the log file. Installing opens the file, first moving an oversized one aside, and then
 * hooks the handler in; uninstalling undoes this in reverse. Both share one LogState with the
 * handler, whose mutex guards the file.
 */
#include "host/app/diagnosticlog.h"

#include "base/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <mutex>

namespace kumopad {

namespace {

// The size is checked only on install, so a file may grow beyond this during a run. A file of
// exactly 1048576 bytes is still kept.
constexpr qint64 rotateAtBytes = 1024 * 1024;

struct LogState {
    std::mutex mutex; // the model search logs from a worker thread
    QFile file;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

// Created on first use, so the state exists however early a message arrives.
LogState &state() {
    static LogState s;
    return s;
}

const char *levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "?";
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                      levelName(type) + ' ';
    // Categories for which logArea gives nothing get no brackets.
    if (const QLatin1String area = logArea(context.category); !area.isEmpty())
        line += '[' + QByteArray(area.data(), area.size()) + "] ";
    line += message.toUtf8() + '\n';
    LogState &s = state();
    {
        // The line is built before locking, so threads wait only for the writing, and lines from
        // two threads do not mix.
        std::lock_guard lock(s.mutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        if (s.file.isOpen()) {
            s.file.write(line);
            // Flushed line by line, so the last messages are in the file even if the program then
            // crashes.
            s.file.flush();
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

bool installDiagnosticLog(const QString &filePath) {
    LogState &s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.file.isOpen())
            s.file.close();
        const QFileInfo info(filePath);
        QDir().mkpath(info.absolutePath());
        if (info.exists() && info.size() > rotateAtBytes) {
            const QString old = filePath + QStringLiteral(".1");
            // QFile::rename does not overwrite, so the older copy has to go first.
            QFile::remove(old);
            QFile::rename(filePath, old);
        }
        s.file.setFileName(filePath);
        if (s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            s.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A second install only changes the file. Hooking in again would store this handler as its own
    // predecessor, and uninstalling could not restore the earlier one.
    if (!s.installed) {
        s.previous = qInstallMessageHandler(handler);
        s.installed = true;
    }
    return s.file.isOpen();
}

void uninstallDiagnosticLog() {
    LogState &s = state();
    if (s.installed) {
        // Unhooked before the file is closed, so later messages go to the previous handler.
        qInstallMessageHandler(s.previous);
        s.installed = false;
    }
    std::lock_guard lock(s.mutex);
    s.file.close();
}

QString defaultDiagnosticLogPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("kumopad.log"));
}

} // namespace kumopad
