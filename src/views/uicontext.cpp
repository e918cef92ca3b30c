#include "views/uicontext.h"

#include "state/appstore.h"

namespace kumopad {

UiContext &UiContext::current() {
    static UiContext context;
    return context;
}

void UiContext::restart() {
    UiContext &ui = current();
    if (ui.restartInterface) {
        // A copy: the hook may replace the context while it runs.
        const std::function<void()> hook = ui.restartInterface;
        hook();
    } else if (ui.store) {
        ui.store->restart();
    }
}

} // namespace kumopad
