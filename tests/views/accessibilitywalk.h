#pragma once

// The rules every screen's accessibility tree keeps, as screen readers and UI automation reach
// it: walked from the window through every node's children, each problem found is one line.

#include <QAccessible>
#include <QQuickWindow>
#include <QStringList>

namespace kumopad::testing {

// Roles a user acts on: they need a name and a way to act (an action, a text or value
// interface).
bool isInteractiveRole(QAccessible::Role role);

// Every breach of the rules in the window's tree:
// - an interactive node without a name, or (unless disabled) without an action (editable text
// without its
//   text interface, a slider without its value interface; a list item may act through the
//   buttons it holds);
// - two enabled interactive nodes with the same name and description (what a reader announces
//   cannot tell them apart);
// - a node reported showing while its item is not visible, or a control reported showing (not
//   offscreen) while it is clipped or slid out of sight;
// - an interactive node drawn faded (under 60 % opacity along its item's ancestors) that is
//   reported enabled;
// - a visible text of the window (not inside a control that already reads it) that is not
//   exposed as static text with its words (or read as part of another node's name);
// - a control named by an internal id ("f-smile") instead of words.
// With `modalLayer` (an open dialog's layer), names need only be told apart on that layer.
QStringList accessibilityProblems(QQuickWindow *window, QQuickItem *modalLayer = nullptr);

// The interactive nodes of the window's tree that are showing, as "role 'name'" lines, for
// messages and for checks on one screen's content.
QStringList interactiveNodes(QQuickWindow *window);

} // namespace kumopad::testing
