#pragma once

namespace kumopad {

// Completes what Qt Quick tells assistive technology about the views' items, for the whole
// process (once; later calls do nothing):
// - an item that is disabled (its own `enabled` or an ancestor's) is reported disabled, as
//   readers expect of a faded control;
// - an item scrolled or slid out of its view (clipped away whole) is reported offscreen, so a
//   reader can tell what is in sight;
// - an item whose QML defines `function accessibleShowMenu()` offers the show-menu action
//   (the Menu key's action in readers), so a tile's context menu, which the pointer reaches
//   through a hover-only button, is one action away.
// Everything else is Qt Quick's own interface, unchanged.
void installAccessibleControls();

} // namespace kumopad
