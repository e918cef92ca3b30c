import QtQuick
import Kumopad

// The auto-revert dialog of one hotkey.
SecondsEditor {}
