import QtQuick
import QtTest
import Hearthlark

// What a screen reader finds on each main screen: every interactive element of the accessible
// tree has a role and a name in words (not a symbol's id or a bare text key), sliders give their
// value, and the screen's rows, covers and texts are there under the item's title.
Rectangle {
    id: stage
    width: 420
    height: 760
    color: Theme.background

    Component { id: contentViewComponent; ContentView { anchors.fill: parent } }
    Screens {
        id: screens
        test: test
        stage: stage
        rootComponent: contentViewComponent
    }

    TestCase {
        id: test
        name: "AccessibleTree"
        when: windowShown

        readonly property var interactiveRoles: ["Button", "CheckBox", "RadioButton", "ComboBox", "EditableText",
            "Slider", "SpinBox", "PageTab", "MenuItem", "ListItem", "Link", "ButtonMenu", "ButtonDropDown", "Cell"]
        // Texts are read, not operated, though they take the focus for reading.
        readonly property var textRoles: ["StaticText", "Heading", "Paragraph", "Note", "Graphic"]

        function init() {
            if (harness.screenReaderExpected())
                verify(harness.screenReaderListens(), "the accessibility bridge did not start")
            else
                skip("no accessibility bus: the Xvfb runs walk the tree as a screen reader does")
        }
        function cleanup() {
            harness.stopPlayback()
        }

        function interactive(node) {
            return node.role !== "ScrollBar" && (interactiveRoles.indexOf(node.role) >= 0
                                                 || (node.focusable && textRoles.indexOf(node.role) < 0))
        }
        // A name a person can hear: not empty, not a symbol's id ("pause.fill", "goforward.30") nor
        // a text key left untranslated ("login.next").
        function spoken(name) {
            const trimmed = name.trim()
            return trimmed.length > 0 && !/^[a-z0-9%@ ]*[a-z0-9]\.[a-z0-9.]+$/.test(trimmed)
        }
        function describe(node) {
            return node.role + " '" + node.name + "' [" + node.within + "]"
        }
        function dump(nodes) {
            return nodes.map(node => "  ".repeat(node.depth) + describe(node)
                             + (node.value !== undefined ? " value=" + node.value : "")).join("\n")
        }

        // What each screen is to give, besides names for all its controls: its rows, covers and
        // texts under the item's words, its sliders with their value ([role, name]).
        function test_screen_data() {
            return [
                { tag: "login", reads: [["Heading", "Welcome to Hearthlark"], ["Button", "Sign in"]] },
                { tag: "login.sheet", reads: [["EditableText", qsTrId("login.server")], ["Button", "Next"]] },
                { tag: "audiobooks.home", reads: [["List", "Recently Added"], ["ListItem", "The Lantern Keeper"],
                                                  ["Heading", "Recently Added"], ["Button", "Libraries"]] },
                { tag: "podcasts.home", reads: [["List", "Newest Episodes"], ["ListItem", "24. Year in Review"],
                                                ["Button", "Kitchen Radio"]] },
                { tag: "audiobooks.library", reads: [["List", "Library"], ["ListItem", "Windfall"], ["Heading", "Library"]] },
                { tag: "search", reads: [["EditableText", "Search"], ["List", "Audiobooks"], ["ListItem", "The Lantern Keeper"],
                                         ["ListItem", "The Orchard Cycle"]] },
                { tag: "audiobook", reads: [["Heading", "Windfall"], ["Button", "Lotte Fenn"],
                                            ["StaticText", "Read by Ruth Ellery"], ["StaticText", "20s"], ["Button", "Listen"],
                                            ["StaticText", "A storm brings down half an orchard, and a family decides what to plant."],
                                            ["Button", "2 chapters"], ["List", "Also in series"], ["ListItem", "Grafting Season"]] },
                { tag: "podcast", reads: [["Heading", "The Night Desk"], ["StaticText", "24 Episodes"],
                                          ["ListItem", "24. Year in Review"], ["Button", "All episodes"]] },
                { tag: "episode", reads: [["Heading", "24. Year in Review"], ["Button", "The Night Desk"],
                                          ["StaticText", "Tonight: year in review, with the papers of the day."]] },
                { tag: "nowPlaying", reads: [["Slider", "Position"], ["Heading", "The Long Book"], ["StaticText", "00:04"],
                                             ["Button", "Play"], ["Button", "Skip forward 30 seconds"],
                                             ["Button", "Skip back 30 seconds"], ["Button", "Playback speed 1x"],
                                             ["Button", "Sleep timer"], ["Button", "Chapters"], ["Button", "Close the player"],
                                             ["Button", "Now playing: The Long Book"]] },
                { tag: "account", reads: [["StaticText", "demo"], ["ListItem", "The Long Book"], ["ListItem", "Sign out"]] },
                { tag: "offline", reads: [["ListItem", "The Long Book"], ["ListItem", "Go online"], ["Heading", "Offline"]] },
            ]
        }
        function test_screen(data) {
            const opened = screens.open(data.tag)
            // What the screen is to give shows once its rows are laid out.
            const gives = nodes => data.reads.every(([role, name]) => nodes.some(node => node.role === role && node.name === name))
            for (let i = 0; i < 100 && !gives(harness.accessibleTree(opened.screen)); ++i)
                wait(100)
            const nodes = harness.accessibleTree(opened.screen)
            const controls = nodes.filter(interactive)
            const unnamed = controls.filter(node => !spoken(node.name))
            const silent = harness.silentControls(opened.screen)
            console.log(data.tag + ": " + (controls.length + silent.length) + " interactive elements, "
                        + (unnamed.length + silent.length) + " give nothing (" + unnamed.length + " unnamed, "
                        + silent.length + " absent)")
            compare(unnamed.map(describe), [], "interactive elements without a name\n" + dump(nodes))
            compare(silent, [], "controls absent from the accessible tree\n" + dump(nodes))
            for (const [role, name] of data.reads)
                verify(nodes.some(node => node.role === role && node.name === name), role + " '" + name + "'\n" + dump(nodes))
            for (const slider of nodes.filter(node => node.role === "Slider"))
                verify(slider.value !== undefined && slider.value >= 0 && slider.value <= 100, describe(slider) + " gives its value")
        }
    }
}
