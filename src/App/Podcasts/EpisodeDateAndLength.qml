import QtQuick
import Hearthlark

// An episode's release date and length on one line ("May 21, 2023 • 1 hour, 5 minutes"), or the
// length alone when the episode has no release date; in small capitals and the secondary colour.
Text {
    // An ItemHandle of the episode.
    property var episode

    text: !episode ? ""
          : (episode.hasReleaseDate ? episode.formattedReleaseDate + " \u2022 " : "")
            + Durations.formatDurationShort(episode.duration, false, false)
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    elide: Text.ElideRight
    font.pixelSize: Theme.caption.pixelSize
    font.capitalization: Font.SmallCaps
    color: Theme.secondaryText
}
