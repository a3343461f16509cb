import QtQuick
import Hearthlark

// Where the podcast screens lead, each page opened on the page stack of the tab it was opened
// from: the page of an episode (built from the episode in hand), of a podcast in hand, and of a
// podcast known by its id alone (through the loader). The pages lead to each other, so they are
// named by their files and made when first opened.
QtObject {
    id: pages
    property var _components: ({})

    function page(file) {
        if (!_components[file])
            _components[file] = Qt.createComponent("qrc:/Hearthlark/" + file)
        return _components[file]
    }
    // `episode` and `podcast` are ItemHandles.
    function openEpisode(stack, episode) {
        return stack ? stack.openPage(page("EpisodeView.qml"), { "episode": episode }) : null
    }
    function openPodcast(stack, podcast) {
        return stack ? stack.openPage(page("PodcastView.qml"), { "podcast": podcast }) : null
    }
    function openPodcastId(stack, podcastId) {
        return stack ? stack.openPage(page("PodcastLoadView.qml"), { "itemId": podcastId }) : null
    }
}
