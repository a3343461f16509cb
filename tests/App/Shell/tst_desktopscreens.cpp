// The screens as a desktop user meets them, in the window as the app builds it (root, tabs,
// stacks) against the demo library on the fake server: what a screen reader finds in the
// accessible tree of each screen, where Tab and the keys lead, and the server's words shown as
// they stand when they carry markup. With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb runs), the
// keyboard walk saves each screen with its focused control there.

#include "App/QuickTestSetup.h"
#include "App/Shell/RootFlow.h"
#include "DemoLibrary.h"
#include "Playback/PlaybackFixture.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/ItemHandle.h"
#include "Offline/OfflineManager.h"
#include "App/Offline/OfflineRecords.h"
#include "Platform/UserDefaults.h"
#include "Playback/AudioPlayer.h"
#include "Support/FakeServer.h"
#include "Support/TestSupport.h"

#include <QAccessible>
#include <algorithm>
#include <QSet>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQuickItem>
#include <QTextDocument>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <optional>

class DesktopHarness : public ScreenHarness {
    Q_OBJECT
public:
    // What the marked-up library writes around each of its words.
    static constexpr const char *wordsPattern = "<img src=x><b>%1</b>";

    DesktopHarness()
    {
        for (auto &[server, library, pattern] : {std::tie(m_server, m_library, m_plainWords),
                                                 std::tie(m_markupServer, m_markupLibrary, m_markedWords)}) {
            server.listen();
            Demo::DemoLibrary::Options options;
            options.makeMedia = false;
            options.wordsPattern = pattern;
            library = std::make_unique<Demo::DemoLibrary>(server, options);
            library->install();
        }
        auto &defaults = Platform::UserDefaults::standard();
        defaults.setString(QStringLiteral("audioOutput"), QStringLiteral("null"));
        defaults.setBoolean(QStringLiteral("enableChapterTrack"), true);
        // The bridge finds the accessibility bus after the event loop has run a little.
        if (screenReaderExpected())
            (void)QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000);
        PlaybackTest::makeTone(m_media.filePath(QStringLiteral("a.wav")), 4, 300);
        PlaybackTest::makeTone(m_media.filePath(QStringLiteral("b.wav")), 4, 500);
        // Downloaded: the book (its words as they are) and an episode of a podcast (marked up).
        OfflineRecords::context().insert(std::make_shared<OfflineAudiobook>(
            QString::fromLatin1(bookId), QStringLiteral("lib-audiobooks"), QStringLiteral("The Long Book"),
            QStringLiteral("Ann Author"), std::nullopt, QStringList{}, QDateTime::currentDateTime(), std::nullopt, 1000,
            QStringLiteral("Nat Reader"), std::nullopt, 8.0, false, false));
        PlaybackTest::storeDownload(QString::fromLatin1(bookId), bookTracks(), OfflineTrack::ParentType::audiobook);
        const auto podcast = OfflineRecords::storePodcast(QStringLiteral("podcast-stored"), marked(QStringLiteral("Stored Podcast")));
        OfflineRecords::storeEpisode(QStringLiteral("episode-stored"), marked(QStringLiteral("Stored Episode")), podcast);
    }

    // Whether a screen reader's accessibility bridge listens (the Xvfb runs, under
    // with-accessibility-bus), and whether the run was meant to have one.
    Q_INVOKABLE bool screenReaderListens() const { return QAccessible::isActive(); }
    Q_INVOKABLE bool screenReaderExpected() const { return qEnvironmentVariableIsSet("HEARTHLARK_ACCESSIBILITY_BUS"); }

    // A root that starts at the given step ("login", "sessionImport", "library", "offline").
    Q_INVOKABLE App::RootFlow *makeRootFlow(const QString &step)
    {
        const auto value = QMetaEnum::fromType<App::RootFlow::Step>().keyToValue(step.toLatin1().constData());
        return new App::RootFlow(static_cast<App::RootFlow::Step>(value), this);
    }
    // Signed in to the demo library, its words as they are or marked up, as after a sign-in in an
    // earlier run that showed that library last.
    Q_INVOKABLE void signIn(bool markup, const QString &libraryId)
    {
        AudiobookshelfClient::shared().setServerUrl((markup ? m_markupServer : m_server).url().toString());
        AudiobookshelfClient::shared().setToken(QString::fromLatin1(Demo::DemoLibrary::token));
        Platform::UserDefaults::standard().setString(QStringLiteral("lastActiveLibraryId"), libraryId);
    }
    Q_INVOKABLE QString marked(const QString &words) const { return m_markedWords.arg(words); }
    // The marked-up library refuses to open playback sessions from now on (true), or opens them.
    Q_INVOKABLE void failPlayback(bool fail)
    {
        if (m_playbackRoute)
            m_markupServer.removeRoute(*m_playbackRoute);
        m_playbackRoute.reset();
        if (fail)
            m_playbackRoute = m_markupServer.routePrefix("POST", QStringLiteral("/api/items/"),
                                                         TestSupport::FakeResponse::text("Internal Server Error", 500));
    }

    // Plays a downloaded book of two tracks and two chapters (its words marked up or not), paused.
    Q_INVOKABLE void startBook(bool markup)
    {
        const auto words = [&](const char *text) { return markup ? marked(QString::fromUtf8(text)) : QString::fromUtf8(text); };
        QList<PlayableItem::AudioTrack> audio;
        for (const auto &track : bookTracks())
            audio.append({track.index, track.offset, track.duration, QStringLiteral("pcm_s16le"), QStringLiteral("audio/wav"),
                          QStringLiteral("/x/%1").arg(track.index), QStringLiteral(".wav")});
        const QList<PlayableItem::Chapter> chapters{{0, 0, 4, words("Departure")}, {1, 4, 8, words("Arrival")}};
        auto &player = AudioPlayer::shared();
        player.startPlayback(PlaybackTest::audiobook(QString::fromLatin1(bookId), words("The Long Book"), words("Ann Author"), std::nullopt, 8),
                             audio, chapters, 1, nullptr);
        player.setPlaying(false);
    }
    Q_INVOKABLE bool settled() const
    {
        auto &player = AudioPlayer::shared();
        return player.item() && !player.rebuildPending();
    }
    // The player as a test starts with it: nothing playing, at normal speed, no sleep timer.
    Q_INVOKABLE void stopPlayback()
    {
        auto &player = AudioPlayer::shared();
        player.setSleepTimer(std::nullopt);
        player.setPlaybackRate(1);
        if (player.item())
            player.stopPlayback();
    }
    Q_INVOKABLE double currentTime() const { return AudioPlayer::shared().getCurrentTime(); }
    Q_INVOKABLE bool playing() const { return AudioPlayer::shared().playing(); }
    Q_INVOKABLE double rate() const { return AudioPlayer::shared().getPlaybackRate(); }

    // The accessible tree of the window that shows `item`, as a screen reader walks it: every
    // element that is not hidden, in tree order, with its role, name, value, states and the
    // objectName of the item behind it (and of its nearest named ancestor).
    Q_INVOKABLE QVariantList accessibleTree(QQuickItem *item) const
    {
        QVariantList nodes;
        if (!item || !item->window())
            return nodes;
        announceScreenReader();
        collect(QAccessible::queryAccessibleInterface(item->window()), 0, nodes);
        return nodes;
    }
    // The accessible element of one item: its role and name as a screen reader gets them when the
    // item takes the focus (empty role when the item is not in the accessible tree).
    Q_INVOKABLE QVariantMap accessibleOf(QQuickItem *item) const
    {
        announceScreenReader();
        QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return iface ? describe(iface, 0) : QVariantMap();
    }

    // The items of the window that take clicks or the keyboard (a control, an item that Tab
    // reaches, a mouse area, an item with a tap handler) but are absent from the accessible tree:
    // neither they nor an element around them is an interactive element there. Each as
    // "objectName (class)" of the outermost such item (what is inside it is part of it, unless it
    // is a list or a grid: each of its rows counts).
    Q_INVOKABLE QStringList silentControls(QQuickItem *item) const
    {
        QStringList found;
        if (!item || !item->window())
            return found;
        announceScreenReader();
        findSilent(item->window()->contentItem(), found);
        return found;
    }

    // Whether the keyboard's focus shows on `item` (the window's focus item): a focus ring of the
    // item is drawn whole, inside the window and inside every area that clips it (so the item is in
    // view); text fields and choice boxes show it in their frame. Empty when it shows, else why not.
    Q_INVOKABLE QString focusNotShown(QQuickItem *item) const
    {
        if (!item || !item->window())
            return QStringLiteral("no item");
        if (item->inherits("QQuickTextField") || item->inherits("QQuickComboBox"))
            return within(item, item->mapRectToScene(item->boundingRect()));
        QList<QQuickItem *> rings;
        findRings(item, rings);
        if (rings.isEmpty())
            return QStringLiteral("no focus ring shown on ") + nameOf(item);
        QString why;
        for (QQuickItem *ring : std::as_const(rings)) {
            why = within(ring, ring->mapRectToScene(ring->boundingRect()));
            if (why.isEmpty())
                return why;
        }
        return nameOf(item) + QStringLiteral(": ") + why;
    }

    // The texts of the window that shows `item` (its popups included) that draw markup as markup
    // (rich or styled text): "objectName: text".
    Q_INVOKABLE QStringList textsDrawingMarkup(QQuickItem *item) const
    {
        QStringList found;
        forEachText(windowContent(item), [&](QQuickItem *text, const QString &shown, bool plain) {
            if (!plain)
                found.append(nameOf(text) + QStringLiteral(": ") + shown);
        });
        return found;
    }
    // The texts shown (visible) in the window that shows `item`, drawn as they stand.
    Q_INVOKABLE QStringList plainTextsShown(QQuickItem *item) const
    {
        QStringList found;
        forEachText(windowContent(item), [&](QQuickItem *text, const QString &shown, bool plain) {
            if (plain && text->isVisible())
                found.append(shown);
        });
        return found;
    }

private:
    static constexpr const char *bookId = "book-desktop";
    [[nodiscard]] QList<PlaybackTest::Track> bookTracks() const
    {
        return {{0, 0, 4, m_media.filePath(QStringLiteral("a.wav"))}, {1, 4, 4, m_media.filePath(QStringLiteral("b.wav"))}};
    }

    // Tells every control made so far that a screen reader listens, as the desktop's accessibility
    // bridge does when one starts: the controls then give their roles and names.
    static void announceScreenReader() { QAccessible::setActive(true); }

    static QQuickItem *windowContent(QQuickItem *item) { return item && item->window() ? item->window()->contentItem() : item; }

    static QString nameOf(const QObject *object)
    {
        for (const QObject *o = object; o; o = o->parent()) {
            if (!o->objectName().isEmpty())
                return o->objectName() + (o == object ? QString() : QStringLiteral(" (in)"));
        }
        return QString::fromLatin1(object->metaObject()->className());
    }

    static QVariantMap describe(QAccessibleInterface *iface, int depth)
    {
        const QAccessible::State state = iface->state();
        QVariantMap node;
        node.insert(QStringLiteral("role"), QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role())));
        node.insert(QStringLiteral("name"), iface->text(QAccessible::Name));
        node.insert(QStringLiteral("description"), iface->text(QAccessible::Description));
        QVariant value;
        if (QAccessibleValueInterface *values = iface->valueInterface())
            value = values->currentValue();
        node.insert(QStringLiteral("value"), value);
        node.insert(QStringLiteral("focusable"), bool(state.focusable));
        node.insert(QStringLiteral("focused"), bool(state.focused));
        node.insert(QStringLiteral("checkable"), bool(state.checkable));
        node.insert(QStringLiteral("depth"), depth);
        QObject *object = iface->object();
        node.insert(QStringLiteral("objectName"), object ? object->objectName() : QString());
        node.insert(QStringLiteral("within"), object ? nameOf(object) : QString());
        return node;
    }

    static void collect(QAccessibleInterface *iface, int depth, QVariantList &nodes)
    {
        if (!iface || !iface->isValid() || iface->state().invisible)
            return;
        if (depth > 0)
            nodes.append(describe(iface, depth));
        for (int i = 0; i < iface->childCount(); ++i)
            collect(iface->child(i), depth + 1, nodes);
    }

    static void findRings(QQuickItem *item, QList<QQuickItem *> &rings)
    {
        if (!item->isVisible())
            return;
        if (item->objectName() == QLatin1String("focusRing") && item->opacity() > 0)
            rings.append(item);
        for (QQuickItem *child : item->childItems())
            findRings(child, rings);
    }
    // Empty when the scene rectangle lies in the window and in every clipping area around `item`.
    static QString within(QQuickItem *item, const QRectF &rect)
    {
        const QRectF shown = rect.adjusted(1, 1, -1, -1);
        const QRectF window(QPointF(0, 0), QSizeF(item->window()->size()));
        if (!window.contains(shown))
            return nameOf(item) + QStringLiteral(" outside the window");
        for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
            if (at->clip() && !at->mapRectToScene(at->boundingRect()).contains(shown))
                return nameOf(item) + QStringLiteral(" cut off by ") + nameOf(at);
        }
        return {};
    }

    static bool takesInput(QQuickItem *item)
    {
        if (item->activeFocusOnTab() || item->inherits("QQuickMouseArea"))
            return true;
        const auto handlers = item->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
        return std::any_of(handlers.cbegin(), handlers.cend(), [](QObject *child) {
            return child->inherits("QQuickTapHandler") && child->property("enabled").toBool();
        });
    }
    // Whether the nearest element of the accessible tree at or around the item is one a screen
    // reader presents as what it is (a control, a list, a list item, a text), not a pane or a
    // bar that only holds others.
    static bool heard(QQuickItem *item)
    {
        static const QSet<QAccessible::Role> holders{
            QAccessible::NoRole, QAccessible::Client, QAccessible::Pane, QAccessible::LayeredPane, QAccessible::ToolBar,
            QAccessible::Dialog, QAccessible::Window, QAccessible::Grouping, QAccessible::PageTabList,
            QAccessible::Application, QAccessible::Border, QAccessible::Section, QAccessible::Form};
        for (QQuickItem *at = item; at; at = at->parentItem()) {
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(at)) {
                if (!iface->isValid())
                    continue;
                return !holders.contains(iface->role());
            }
        }
        return false;
    }
    static void findSilent(QQuickItem *item, QStringList &found)
    {
        if (!item->isVisible() || !item->isEnabled())
            return;
        if (takesInput(item) && !heard(item)) {
            found.append(nameOf(item) + QStringLiteral(" (") + QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(')'));
            if (!item->inherits("QQuickItemView"))
                return;
        }
        for (QQuickItem *child : item->childItems())
            findSilent(child, found);
    }

    template <typename Visit>
    static void forEachText(QQuickItem *item, const Visit &visit)
    {
        if (!item)
            return;
        const QMetaObject *meta = item->metaObject();
        if (meta->indexOfProperty("textFormat") >= 0 && meta->indexOfProperty("text") >= 0
            && item->inherits("QQuickText")) {
            const QString text = item->property("text").toString();
            const int format = item->property("textFormat").toInt();
            // Qt::PlainText is 0, Qt::AutoText 2 (rich only when the text looks like markup).
            const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text));
            if (!text.isEmpty())
                visit(item, text, plain);
        }
        for (QQuickItem *child : item->childItems())
            forEachText(child, visit);
    }

    QString m_plainWords;
    QString m_markedWords = QString::fromLatin1(wordsPattern);
    QTemporaryDir m_media;
    TestSupport::FakeServer m_server;
    TestSupport::FakeServer m_markupServer;
    std::unique_ptr<Demo::DemoLibrary> m_library;
    std::unique_ptr<Demo::DemoLibrary> m_markupLibrary;
    std::optional<TestSupport::FakeServer::RouteId> m_playbackRoute;
};

class Setup : public HarnessSetup<DesktopHarness> {
    Q_OBJECT
public Q_SLOTS:
    void cleanupTestCase() { releaseHarness(); }
};

QUICK_TEST_MAIN_WITH_SETUP(desktopscreens, Setup)
#include "tst_desktopscreens.moc"
