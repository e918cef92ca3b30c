#pragma once

#include "base/json.h"

#include <QString>

namespace kumopad {

class AppStore;

// The view-level state that is never stored: the open dialog and menus, the active tab, the
// search text and whether the compact window is open.
class UiState {
public:
    explicit UiState(AppStore &store) : m_store(store) {}

    void setActiveTab(const QString &tab);
    void setSearchQuery(const QString &query);
    // A request object, or null to close.
    void setDialog(const Json &request);
    void setCtxMenu(const Json &request);
    void setGearMenu(const Json &request);
    void setCompactOpen(bool open);

private:
    AppStore &m_store;
};

} // namespace kumopad
