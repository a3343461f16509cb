import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

// The toolbar or menu entry that marks an audiobook or an episode finished ("progress.complete",
// "checkmark") or resets the progress of a finished one ("progress.reset", "minus"). In a toolbar
// it is drawn in the full-screen toolbar style; with `display: AbstractButton.TextBesideIcon` as
// a menu row.
FullscreenToolbarButton {
    id: control
    // An ItemHandle of an audiobook or an episode.
    property var item
    // The item's live state: finished (a record at progress 1 or more).
    property bool finished: false

    objectName: "progressButton"
    symbolName: finished ? "minus" : "checkmark"
    text: qsTrId(finished ? "progress.reset" : "progress.complete")

    onClicked: ItemActions.setFinished(item, !finished)
}
