#pragma once

#include "base/host.h"

#include <QString>

#include <map>

namespace kumopad::testing {

// A Host for tests of the interface layer that answers as an idle desktop would: the model
// search finds nothing, relabelling the tray and hiding the window succeed, and the two file
// operations work on the in-memory `files` map. Answers are ready at once.
class FakeHost : public Host {
public:
    Result<QString> readTextFile(const QString &path) override;
    Status writeTextFile(const QString &path, const QString &contents) override;
    Status setTrayLabels(const QString &show, const QString &expand, const QString &quit) override;
    Status hideToTray() override;

    // How many receivers the expand request has.
    int expandListenerCount() const;

    std::map<QString, QString> files; // path -> text
};

} // namespace kumopad::testing
