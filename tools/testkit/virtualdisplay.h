#pragma once

#include <QProcess>
#include <QString>

namespace kumopad::testkit {

// An X server of our own (Xvfb, 1600x1000) on the first free display number; it ends with
// this object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // False when Xvfb is missing or did not tell its display within 20 s.
    bool start();
    // ":<n>", for DISPLAY.
    QString name() const { return m_name; }

private:
    QProcess m_process;
    QString m_name;
};

} // namespace kumopad::testkit
