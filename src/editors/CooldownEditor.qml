import QtQuick
import Kumopad

// The cooldown dialog of one hotkey.
SecondsEditor {}
