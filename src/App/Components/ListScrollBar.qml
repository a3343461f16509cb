import QtQuick
import QtQuick.Controls.Basic

// The scroll bar of a list, a grid or a page: shown for as long as there is more than fits (not
// only while it moves), wide enough to take hold of with the mouse, and with a handle that stays
// large enough to drag on a list of tens of thousands of rows.
ScrollBar {
    id: bar
    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    minimumSize: 0.06
    interactive: true
}
