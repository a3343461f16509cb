import QtQuick
import QtQuick.Controls.Basic
import Hearthlark

ApplicationWindow {
    id: window
    // A desktop size the first time, then the size (and maximized state) of the last run.
    width: Math.max(minimumWidth, geometry.initialSize.width)
    height: Math.max(minimumHeight, geometry.initialSize.height)
    minimumWidth: Theme.minimumWindowWidth
    minimumHeight: Theme.minimumWindowHeight
    visible: true
    visibility: geometry.maximized ? Window.Maximized : Window.AutomaticVisibility
    title: "Hearthlark"
    color: Theme.background

    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.base: Theme.surface
    palette.alternateBase: Theme.background
    palette.text: Theme.text
    palette.button: Theme.surface
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.textOnAccent
    palette.placeholderText: Theme.secondaryText
    palette.mid: Theme.separator
    palette.midlight: Theme.separator
    palette.dark: Theme.secondaryText
    palette.light: Theme.surface
    palette.shadow: Theme.separator
    palette.toolTipBase: Theme.surface
    palette.toolTipText: Theme.text
    palette.brightText: Theme.textOnAccent

    WindowGeometry {
        id: geometry
        window: window
    }

    ContentView {
        id: rootView
        objectName: "rootView"
        anchors.fill: parent
    }

    // What the item actions announce, over every screen and above the mini player.
    Toast {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
    }
}
