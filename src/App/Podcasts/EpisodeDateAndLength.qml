import QtQuick
import Hearthlark

// An episode's release date and length on one line ("May 21, 2023 • 1 hour, 5 minutes"), or the
// one of them it has (no release date, or no known length); in small capitals and the secondary
// colour.
Text {
    // An ItemHandle of the episode.
    property var episode

    text: !episode ? ""
          : [episode.hasReleaseDate ? episode.formattedReleaseDate : "",
             Durations.formatDurationShort(episode.duration, false, false)]
            .filter(part => part.length > 0).join(" \u2022 ")
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    elide: Text.ElideRight
    font.pixelSize: Theme.caption.pixelSize
    font.capitalization: Font.SmallCaps
    color: Theme.secondaryText
}
