#include "views/uicontext.h"

namespace kumopad {

UiContext &UiContext::current() {
    static UiContext context;
    return context;
}

} // namespace kumopad
