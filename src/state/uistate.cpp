/*
 * Replaces single view fields of the shared state through the app store's setState, one field per
 * call.
 */
#include "state/uistate.h"

#include "state/appstore.h"

namespace kumopad {

void UiState::setActiveTab(const QString &tab) {
    m_store.setState([&](State &s) { s.activeTab = tab; });
}
void UiState::setSearchQuery(const QString &query) {
    m_store.setState([&](State &s) { s.searchQuery = query; });
}
// The new request replaces the old one whole, without merging members; requests held for the menus
// stay as they are.
void UiState::setDialog(const Json &request) {
    m_store.setState([&](State &s) { s.dialog = request; });
}
void UiState::setCtxMenu(const Json &request) {
    m_store.setState([&](State &s) { s.ctxMenu = request; });
}
void UiState::setGearMenu(const Json &request) {
    m_store.setState([&](State &s) { s.gearMenu = request; });
}
void UiState::setCompactOpen(bool open) {
    m_store.setState([&](State &s) { s.compactOpen = open; });
}

} // namespace kumopad
