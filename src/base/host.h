#pragma once

#include "base/json.h"
#include "base/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kumopad {

// Everything the interface layer asks of the desktop goes through a Host: the named host
// commands (read_vts_model, read_text_file, write_text_file, update_tray, hide_to_tray), host
// events (vts-expand-full) and the platform operations. The desktop implementation lives in
// src/host/app; tests use a fake.
class Host {
public:
    using EventHandler = std::function<void(const Json &payload)>;

    virtual ~Host() = default;

    // Runs a command by name with its JSON arguments. Unknown names and missing or mistyped
    // arguments fail with an error text before anything runs.
    virtual QCoro::Task<Result<Json>> invoke(QString command, Json args) = 0;

    // Subscribes to a host event; returns an id for unlisten().
    virtual int listen(const QString &event, EventHandler handler) = 0;
    virtual void unlisten(int id) = 0;
};

} // namespace kumopad
