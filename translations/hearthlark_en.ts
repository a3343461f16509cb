<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<!-- The English string table: one message per key, looked up by id (qtTrId / qsTrId). -->
<context>
    <name></name>
    <!-- The units of the duration texts (formatHoursMinutesSeconds and the other formatters), also
         shown by the screens beside durations. -->
    <message id="hours">
        <source>hours</source>
        <translation>hours</translation>
    </message>
    <message id="minutes">
        <source>minutes</source>
        <translation>minutes</translation>
    </message>
    <message id="seconds">
        <source>seconds</source>
        <translation>seconds</translation>
    </message>
    <message id="hours.letter">
        <source>h</source>
        <translation>h</translation>
    </message>
    <message id="minutes.letter">
        <source>m</source>
        <translation>m</translation>
    </message>
    <message id="seconds.letter">
        <source>s</source>
        <translation>s</translation>
    </message>
    <message id="minutes.short">
        <source>min</source>
        <translation>min</translation>
    </message>
    <message id="seconds.short">
        <source>sec</source>
        <translation>sec</translation>
    </message>
    <message id="time.left">
        <source>left</source>
        <translation>left</translation>
    </message>
    <message id="loading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="error.unavailable.title">
        <source>Not available</source>
        <translation>Not available</translation>
    </message>
    <message id="error.unavailable.text">
        <source>This could not be loaded. Check your connection and try again.</source>
        <translation>This could not be loaded. Check your connection and try again.</translation>
    </message>
    <message id="error.retry">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="offline.enable">
        <source>Go offline</source>
        <translation>Go offline</translation>
    </message>
    <message id="offline.disable">
        <source>Go online</source>
        <translation>Go online</translation>
    </message>
    <message id="offline.title">
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message id="login.welcome">
        <source>Welcome to Hearthlark</source>
        <translation>Welcome to Hearthlark</translation>
    </message>
    <message id="login.text">
        <source>Listen to the audiobooks and podcasts of your own Audiobookshelf server.</source>
        <translation>Listen to the audiobooks and podcasts of your own Audiobookshelf server.</translation>
    </message>
    <message id="login.promt">
        <source>Sign in</source>
        <translation>Sign in</translation>
    </message>
    <message id="login.title">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="login.server">
        <source>Server address (https://…)</source>
        <translation>Server address (https://…)</translation>
    </message>
    <message id="login.username">
        <source>User name</source>
        <translation>User name</translation>
    </message>
    <message id="login.password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="login.next">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="login.loading">
        <source>Connecting…</source>
        <translation>Connecting…</translation>
    </message>
    <message id="login.error.server">
        <source>The server did not answer. Check the address and that the server is running.</source>
        <translation>The server did not answer. Check the address and that the server is running.</translation>
    </message>
    <message id="login.error.url">
        <source>That is not a server address: use one that starts with http:// or https://.</source>
        <translation>That is not a server address: use one that starts with http:// or https://.</translation>
    </message>
    <message id="login.error.failed">
        <source>Sign-in failed. Check your user name and password.</source>
        <translation>Sign-in failed. Check your user name and password.</translation>
    </message>
    <message id="library.select">
        <source>Libraries</source>
        <translation>Libraries</translation>
    </message>
    <message id="title.offline">
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message id="downloads.audiobooks">
        <source>Audiobooks</source>
        <translation>Audiobooks</translation>
    </message>
    <message id="account.manage">
        <source>Manage account</source>
        <translation>Manage account</translation>
    </message>
    <message id="play">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="account.user">
        <source>User</source>
        <translation>User</translation>
    </message>
    <message id="account.logout">
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
    <message id="account.logout.disclaimer">
        <source>Signing out deletes the listening progress kept on this device and closes the app. Downloads stay.</source>
        <translation>Signing out deletes the listening progress kept on this device and closes the app. Downloads stay.</translation>
    </message>
    <message id="account.settings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="account.delete.cache">
        <source>Delete progress cache</source>
        <translation>Delete progress cache</translation>
    </message>
    <message id="account.delete.downloads">
        <source>Delete all downloads</source>
        <translation>Delete all downloads</translation>
    </message>
    <message id="account.downloads">
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message id="accounts.downloads.empty">
        <source>Nothing downloaded</source>
        <translation>Nothing downloaded</translation>
    </message>
    <message id="account.server">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="account.server.none">
        <source>No server</source>
        <translation>No server</translation>
    </message>
    <message id="account.version %@ (%@)">
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message id="navigation.back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="settings.title">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="settings.playback">
        <source>Playback</source>
        <translation>Playback</translation>
    </message>
    <message id="settings.skipForwardsInterval">
        <source>Skip forwards</source>
        <translation>Skip forwards</translation>
    </message>
    <message id="settings.skipBackwardsInterval">
        <source>Skip backwards</source>
        <translation>Skip backwards</translation>
    </message>
    <message id="settings.enableChapterTrack">
        <source>Chapter as track</source>
        <translation>Chapter as track</translation>
    </message>
    <message id="settings.deleteFinishedDownloads">
        <source>Delete finished downloads</source>
        <translation>Delete finished downloads</translation>
    </message>
    <message id="settings.home">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="settings.disableDiscoverRow">
        <source>Hide the discover row</source>
        <translation>Hide the discover row</translation>
    </message>
    <message id="settings.showAuthorsRow">
        <source>Show the authors row</source>
        <translation>Show the authors row</translation>
    </message>
    <!-- Now playing -->
    <message id="playback.stop">
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message id="%lld sleep.minutes">
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message id="sleep.chapter">
        <source>End of chapter</source>
        <translation>End of chapter</translation>
    </message>
    <message id="sleep.increase">
        <source>One minute more</source>
        <translation>One minute more</translation>
    </message>
    <message id="sleep.decrease">
        <source>One minute less</source>
        <translation>One minute less</translation>
    </message>
    <message id="sleep.clear">
        <source>Clear timer</source>
        <translation>Clear timer</translation>
    </message>
    <message id="chapters.empty">
        <source>No chapters</source>
        <translation>No chapters</translation>
    </message>
    <message id="%lld chapters">
        <source>%1 chapters</source>
        <translation>%1 chapters</translation>
    </message>
    <!-- What a screen reader says of the player's controls. -->
    <message id="playback.pause">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="%lld skip.forward">
        <source>Skip forward %1 seconds</source>
        <translation>Skip forward %1 seconds</translation>
    </message>
    <message id="%lld skip.backward">
        <source>Skip back %1 seconds</source>
        <translation>Skip back %1 seconds</translation>
    </message>
    <message id="playback.position">
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message id="playback.position.value %@ %@">
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="playback.speed %@">
        <source>Playback speed %1</source>
        <translation>Playback speed %1</translation>
    </message>
    <message id="sleep.timer">
        <source>Sleep timer</source>
        <translation>Sleep timer</translation>
    </message>
    <message id="sleep.timer.running %@">
        <source>Sleep timer, %1 left</source>
        <translation>Sleep timer, %1 left</translation>
    </message>
    <message id="chapters.title">
        <source>Chapters</source>
        <translation>Chapters</translation>
    </message>
    <message id="playback.open %@">
        <source>Now playing: %1</source>
        <translation>Now playing: %1</translation>
    </message>
    <message id="playback.close">
        <source>Close the player</source>
        <translation>Close the player</translation>
    </message>
    <!-- The audiobook and episode filter-and-sort menus. -->
    <message id="section.display">
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message id="sort.list">
        <source>List</source>
        <translation>List</translation>
    </message>
    <message id="sort.grid">
        <source>Grid</source>
        <translation>Grid</translation>
    </message>
    <message id="section.filter">
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message id="filter.all">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="filter.finished">
        <source>Finished</source>
        <translation>Finished</translation>
    </message>
    <message id="filter.unfinished">
        <source>Unfinished</source>
        <translation>Unfinished</translation>
    </message>
    <message id="section.order">
        <source>Order</source>
        <translation>Order</translation>
    </message>
    <message id="sort.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="item.media.metadata.seriesName">
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message id="sort.author">
        <source>Author</source>
        <translation>Author</translation>
    </message>
    <message id="sort.released">
        <source>Released</source>
        <translation>Released</translation>
    </message>
    <message id="sort.added">
        <source>Added</source>
        <translation>Added</translation>
    </message>
    <message id="sort.duration">
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message id="sort.ascending">
        <source>Ascending</source>
        <translation>Ascending</translation>
    </message>
    <message id="filterSort">
        <source>Filter and sort</source>
        <translation>Filter and sort</translation>
    </message>
    <message id="sort.all">
        <source>All episodes</source>
        <translation>All episodes</translation>
    </message>
    <message id="sort.progress">
        <source>In progress</source>
        <translation>In progress</translation>
    </message>
    <message id="sort.unfinished">
        <source>Unfinished</source>
        <translation>Unfinished</translation>
    </message>
    <message id="sort.finished">
        <source>Finished</source>
        <translation>Finished</translation>
    </message>
    <message id="sort.index">
        <source>Episode number</source>
        <translation>Episode number</translation>
    </message>
    <!-- The library tabs and what a screen shows in place of its content. -->
    <message id="tab.home">
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message id="tab.series">
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message id="tab.library">
        <source>Library</source>
        <translation>Library</translation>
    </message>
    <message id="tab.latest">
        <source>Latest</source>
        <translation>Latest</translation>
    </message>
    <message id="tab.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="empty.text">
        <source>Nothing here yet.</source>
        <translation>Nothing here yet.</translation>
    </message>
    <message id="empty.reload">
        <source>Reload</source>
        <translation>Reload</translation>
    </message>
    <message id="error.notfound.title">
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message id="error.notfound.text">
        <source>This is no longer on the server.</source>
        <translation>This is no longer on the server.</translation>
    </message>
    <message id="error.certificate.title">
        <source>Certificate not trusted</source>
        <translation>Certificate not trusted</translation>
    </message>
    <message id="error.certificate.text">
        <source>This system does not trust the server’s certificate, so nothing was sent to it. Use the server’s address with a trusted certificate, or let this system trust the authority that issued it.</source>
        <translation>This system does not trust the server’s certificate, so nothing was sent to it. Use the server’s address with a trusted certificate, or let this system trust the authority that issued it.</translation>
    </message>
    <!-- Why something failed, in one sentence after what failed (the message toast, offline mode). -->
    <message id="failure.server">
        <source>The server could not be reached or did not answer as expected.</source>
        <translation>The server could not be reached or did not answer as expected.</translation>
    </message>
    <message id="failure.signin">
        <source>The server no longer accepts this sign-in. To sign in again, sign out under Manage account.</source>
        <translation>The server no longer accepts this sign-in. To sign in again, sign out under Manage account.</translation>
    </message>
    <message id="failure.notFound">
        <source>It is no longer on the server.</source>
        <translation>It is no longer on the server.</translation>
    </message>
    <message id="failure.store">
        <source>The data on this computer could not be read or saved.</source>
        <translation>The data on this computer could not be read or saved.</translation>
    </message>
    <message id="failure.certificate">
        <source>This system does not trust the server’s certificate.</source>
        <translation>This system does not trust the server’s certificate.</translation>
    </message>
    <message id="failure.other">
        <source>Something went wrong.</source>
        <translation>Something went wrong.</translation>
    </message>
    <message id="failure.download.connection">
        <source>The connection to the server broke off.</source>
        <translation>The connection to the server broke off.</translation>
    </message>
    <message id="failure.download.timedOut">
        <source>The server stopped sending.</source>
        <translation>The server stopped sending.</translation>
    </message>
    <message id="failure.download.refused">
        <source>The server refused it (HTTP %1).</source>
        <translation>The server refused it (HTTP %1).</translation>
    </message>
    <message id="failure.download.redirect">
        <source>The server sent it on to another address, which is not followed with your sign-in.</source>
        <translation>The server sent it on to another address, which is not followed with your sign-in.</translation>
    </message>
    <message id="failure.download.diskFull">
        <source>The disk is full.</source>
        <translation>The disk is full.</translation>
    </message>
    <message id="failure.download.file">
        <source>It could not be saved on this computer.</source>
        <translation>It could not be saved on this computer.</translation>
    </message>
    <message id="failure.download.interrupted">
        <source>It was interrupted and could not be taken up again.</source>
        <translation>It was interrupted and could not be taken up again.</translation>
    </message>
    <message id="libraries.empty">
        <source>This server has no audiobook or podcast library yet.</source>
        <translation>This server has no audiobook or podcast library yet.</translation>
    </message>
    <message id="downloads.empty">
        <source>Nothing downloaded yet</source>
        <translation>Nothing downloaded yet</translation>
    </message>
    <!-- What the player bar says when the audio failed. -->
    <message id="player.error.stream">
        <source>The connection to the server broke off. Press play to go on from here.</source>
        <translation>The connection to the server broke off. Press play to go on from here.</translation>
    </message>
    <message id="player.error.start">
        <source>The audio could not be opened.</source>
        <translation>The audio could not be opened.</translation>
    </message>
    <message id="player.error.output">
        <source>No audio device is available: playback is paused.</source>
        <translation>No audio device is available: playback is paused.</translation>
    </message>
    <message id="player.error.removed">
        <source>The download is gone and the server cannot be reached: playback is paused.</source>
        <translation>The download is gone and the server cannot be reached: playback is paused.</translation>
    </message>
    <!-- The shared components: play and progress buttons, swipe actions, descriptions, the
         full-screen header chrome and the messages of the item actions. -->
    <message id="listen">
        <source>Listen</source>
        <translation>Listen</translation>
    </message>
    <message id="progress.complete">
        <source>Mark as finished</source>
        <translation>Mark as finished</translation>
    </message>
    <message id="progress.reset">
        <source>Reset progress</source>
        <translation>Reset progress</translation>
    </message>
    <message id="download">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="download.remove">
        <source>Remove download</source>
        <translation>Remove download</translation>
    </message>
    <message id="back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="description">
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message id="description.unavailable">
        <source>No description available</source>
        <translation>No description available</translation>
    </message>
    <message id="toast.download.failed">
        <source>%1 could not be downloaded.</source>
        <translation>%1 could not be downloaded.</translation>
    </message>
    <message id="toast.download.failedBecause">
        <source>%1 could not be downloaded. %2</source>
        <translation>%1 could not be downloaded. %2</translation>
    </message>
    <message id="toast.finished.failed">
        <source>%1 is marked as finished here; the server gets the mark at the next start.</source>
        <translation>%1 is marked as finished here; the server gets the mark at the next start.</translation>
    </message>
    <message id="toast.unfinished.failed">
        <source>The progress of %1 is reset here; the server gets the change at the next start.</source>
        <translation>The progress of %1 is reset here; the server gets the change at the next start.</translation>
    </message>
    <message id="toast.play.failed">
        <source>%1 could not be played. %2</source>
        <translation>%1 could not be played. %2</translation>
    </message>
    <message id="toast.refresh.failed">
        <source>This could not be refreshed. %1</source>
        <translation>This could not be refreshed. %1</translation>
    </message>
    <!-- The library screens: audiobooks, then podcasts. -->
    <message id="title.listenNow">
        <source>Listen Now</source>
        <translation>Listen Now</translation>
    </message>
    <message id="title.series">
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message id="title.latest">
        <source>Latest Episodes</source>
        <translation>Latest Episodes</translation>
    </message>
    <message id="title.library">
        <source>Library</source>
        <translation>Library</translation>
    </message>
    <message id="home.empty">
        <source>Nothing to show here yet. Books you add to the library, and books you download, appear here.</source>
        <translation>Nothing to show here yet. Books you add to the library, and books you download, appear here.</translation>
    </message>
    <message id="library.empty">
        <source>This library has no audiobooks yet.</source>
        <translation>This library has no audiobooks yet.</translation>
    </message>
    <message id="series.empty">
        <source>This library has no series yet.</source>
        <translation>This library has no series yet.</translation>
    </message>
    <message id="series.count %lld" numerus="yes">
        <source>%n books</source>
        <translation>
            <numerusform>%n book</numerusform>
            <numerusform>%n books</numerusform>
        </translation>
    </message>
    <message id="authors.title">
        <source>Authors</source>
        <translation>Authors</translation>
    </message>
    <message id="filter.menu">
        <source>Display, filter and order</source>
        <translation>Display, filter and order</translation>
    </message>
    <message id="audiobook.view">
        <source>View audiobook</source>
        <translation>View audiobook</translation>
    </message>
    <message id="author.view">
        <source>View author</source>
        <translation>View author</translation>
    </message>
    <message id="series.view">
        <source>View series</source>
        <translation>View series</translation>
    </message>
    <message id="audiobook.narrtor %@">
        <source>Read by %1</source>
        <translation>Read by %1</translation>
    </message>
    <message id="error.unavailable.author">
        <source>Author unavailable</source>
        <translation>Author unavailable</translation>
    </message>
    <message id="error.unavailable.series">
        <source>Series unavailable</source>
        <translation>Series unavailable</translation>
    </message>
    <message id="author.books.empty">
        <source>No audiobooks by this author.</source>
        <translation>No audiobooks by this author.</translation>
    </message>
    <message id="series.books.empty">
        <source>This series has no audiobooks.</source>
        <translation>This series has no audiobooks.</translation>
    </message>
    <message id="authors.empty">
        <source>This library has no authors yet.</source>
        <translation>This library has no authors yet.</translation>
    </message>
    <message id="audiobook.context">
        <source>Audiobook actions</source>
        <translation>Audiobook actions</translation>
    </message>
    <message id="filter.books.empty">
        <source>No audiobooks match the filter.</source>
        <translation>No audiobooks match the filter.</translation>
    </message>
    <message id="title.episodes">
        <source>Episodes</source>
        <translation>Episodes</translation>
    </message>
    <message id="episodes.all">
        <source>All episodes</source>
        <translation>All episodes</translation>
    </message>
    <message id="episodes.empty">
        <source>This podcast has no episodes.</source>
        <translation>This podcast has no episodes.</translation>
    </message>
    <message id="episodes.filter.empty">
        <source>No episodes match this filter.</source>
        <translation>No episodes match this filter.</translation>
    </message>
    <message id="podcast.serial">
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message id="podcast.episodic">
        <source>Episodic</source>
        <translation>Episodic</translation>
    </message>
    <message id="progress.completed">
        <source>Completed</source>
        <translation>Completed</translation>
    </message>
    <message id="error.unavailable.podcast">
        <source>Podcast unavailable</source>
        <translation>Podcast unavailable</translation>
    </message>
    <message id="podcasts.home.empty">
        <source>Nothing to listen to yet</source>
        <translation>Nothing to listen to yet</translation>
    </message>
    <message id="podcasts.latest.empty">
        <source>No new episodes</source>
        <translation>No new episodes</translation>
    </message>
    <message id="podcasts.library.empty">
        <source>This library has no podcasts</source>
        <translation>This library has no podcasts</translation>
    </message>
    <message id="episode.view">
        <source>View episode</source>
        <translation>View episode</translation>
    </message>
    <message id="podcast.view">
        <source>View podcast</source>
        <translation>View podcast</translation>
    </message>
    <message id="title.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="search.empty.title">
        <source>Search the library</source>
        <translation>Search the library</translation>
    </message>
    <message id="search.empty.description">
        <source>Find audiobooks, podcasts, series and authors by name.</source>
        <translation>Find audiobooks, podcasts, series and authors by name.</translation>
    </message>
    <message id="search.failed">
        <source>The search failed</source>
        <translation>The search failed</translation>
    </message>
    <message id="search.nothing">
        <source>Nothing found</source>
        <translation>Nothing found</translation>
    </message>
    <message id="section.audiobooks">
        <source>Audiobooks</source>
        <translation>Audiobooks</translation>
    </message>
    <message id="section.podcasts">
        <source>Podcasts</source>
        <translation>Podcasts</translation>
    </message>
    <message id="section.series">
        <source>Series</source>
        <translation>Series</translation>
    </message>
    <message id="section.authors">
        <source>Authors</source>
        <translation>Authors</translation>
    </message>
    <message id="search.field">
        <source>Search</source>
        <translation>Search</translation>
    </message>
</context>
</TS>
