/*
 * Runs Xvfb as a child process: start() launches it and reads the display number from its standard
 * output, name() then gives that number as text, and the destructor ends the process.
 */
#include "virtualdisplay.h"

#include <QDeadlineTimer>

namespace kumopad::testkit {

VirtualDisplay::~VirtualDisplay() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first lets Xvfb remove its lock file and socket; kill() follows only after five
    // seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool VirtualDisplay::start() {
    // Xvfb takes the first free display number and writes it to the descriptor it is told.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_process.waitForStarted(10000))
        return false;
    QByteArray out;
    const QDeadlineTimer deadline(20000);
    // Output can arrive in pieces, so reading goes on until the newline: "12\n" becomes 12, then
    // ":12".
    while (!out.contains('\n') && !deadline.hasExpired())
        if (m_process.waitForReadyRead(200))
            out += m_process.readAllStandardOutput();
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    if (!ok)
        return false;
    m_name = QStringLiteral(":%1").arg(n);
    return true;
}

} // namespace kumopad::testkit
