/*
 * Puts a playback queue in front of an audio engine that lives in a plugin, loading that plugin at
 * most once per process and making each player's engine on the first call that needs it. Rate,
 * time observers, notifications, redirect look-ups and redacted logging are kept here; queue,
 * position and seek calls go to the engine. The engine reports back through the client callbacks,
 * which post notifications, run observers or resolve a stream's address. Engine folders and the
 * certificate file have to be set before the first engine is made, because they are read only
 * then.
 */
#include "Platform/QueuePlayer.h"

#include "Platform/AppInfo.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Redaction.h"
#include "Platform/ReplyChecks.h"
#include "Platform/SafeRedirects.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPluginLoader>

#include <cmath>
#include <future>
#include <limits>

namespace Platform {

const QString QueuePlayer::didPlayToEndTimeNotification = QStringLiteral("PlayerItemDidPlayToEndTime");
const QString QueuePlayer::failedToPlayToEndTimeNotification = QStringLiteral("PlayerItemFailedToPlayToEndTime");
const QString QueuePlayer::itemPositionKey = QStringLiteral("position");
const QString QueuePlayer::audioOutputUnavailableNotification = QStringLiteral("PlayerAudioOutputUnavailable");

namespace {

const QString moduleFileName = QStringLiteral("libhearthlark-audio.so");

QStringList &extraEngineFolders()
{
    static QStringList folders;
    return folders;
}

// The audio module of the process: looked for in the program's module folders (beside it, or the
// installed program's library folder), then in the folders added for programs that run elsewhere.
// Loaded once and never unloaded.
class AudioModule {
public:
    static AudioModule &instance()
    {
        // Deliberately leaked: destroying it at exit would also destroy the std::async future,
        // whose destructor blocks until the load has finished.
        static AudioModule *const module = new AudioModule;
        return *module;
    }

    // Starts loading on a worker thread. Main thread.
    void prepare()
    {
        // Only the idle state gets past this, so a failed look-up is final: a folder added
        // afterwards is not searched.
        if (m_state != State::idle)
            return;
        const QString path = locate();
        if (path.isEmpty()) {
            m_state = State::failed;
            m_error = QStringLiteral("%1 is neither beside the program nor in its library folder").arg(moduleFileName);
            return;
        }
        m_loader.setFileName(path);
        // From here until factory() has taken the future's result, m_loader belongs to the worker
        // thread and is not touched on the main thread.
        m_state = State::loading;
        // Only the library loads off the main thread; its root object is made on the main thread.
        m_loaded = std::async(std::launch::async, [this] { return m_loader.load(); });
    }

    // The module's factory, once it has loaded (waiting for a load under way); null when it
    // cannot be loaded. Main thread.
    QueuePlayerEngineFactory *factory(QString &error)
    {
        // Covers callers that never prepared the module; after an earlier prepare() it does
        // nothing.
        prepare();
        if (m_state == State::loading) {
            // get() blocks until the worker is done and may be called only once per future.
            // Leaving the loading state here makes later calls skip this block and return the
            // stored factory or error.
            m_state = m_loaded.get() ? State::loaded : State::failed;
            if (m_state == State::loaded)
                m_factory = qobject_cast<QueuePlayerEngineFactory *>(m_loader.instance());
            if (!m_factory) {
                m_state = State::failed;
                m_error = m_loader.errorString();
            }
        }
        error = m_error;
        return m_factory;
    }

private:
    enum class State { idle, loading, loaded, failed };

    static QString locate()
    {
        // The program's own folders come first and the first match wins, so an added folder cannot
        // replace a module found there. Without an application object there is no program path to
        // ask for, and only the added folders count.
        QStringList folders;
        if (QCoreApplication::instance())
            folders = AppInfo::moduleFolders(QCoreApplication::applicationDirPath());
        folders += extraEngineFolders();
        for (const QString &folder : folders) {
            const QFileInfo file(QDir(folder).filePath(moduleFileName));
            if (file.isFile())
                return file.absoluteFilePath();
        }
        return {};
    }

    State m_state = State::idle;
    QPluginLoader m_loader;
    std::future<bool> m_loaded;
    QueuePlayerEngineFactory *m_factory = nullptr;
    QString m_error;
};

void logRedacted(const QLoggingCategory &category, QtMsgType type, const QString &message)
{
    // The text is passed as an argument to "%s", never as the format, since percent-encoded URLs
    // contain percent signs. Fatal messages are logged as critical below, because a fatal log call
    // would end the process.
    const QByteArray line = redactUrlsInText(message).toUtf8();
    switch (type) {
    case QtCriticalMsg:
    case QtFatalMsg:
        qCCritical(category, "%s", line.constData());
        break;
    case QtWarningMsg:
        qCWarning(category, "%s", line.constData());
        break;
    default:
        qCInfo(category, "%s", line.constData());
        break;
    }
}

// What the audio engine category lets through, in the audio library's terms: it asks for no more
// lines than are shown.
QByteArray libraryLogLevel()
{
    if (Log::audioEngine().isDebugEnabled())
        return "v";
    if (Log::audioEngine().isInfoEnabled())
        return "info";
    return "warn";
}

} // namespace

QueuePlayer::QueuePlayer(QObject *parent) : QObject(parent) {}

QueuePlayer::~QueuePlayer() = default;

void QueuePlayer::prepareEngine() { AudioModule::instance().prepare(); }

void QueuePlayer::addEngineFolder(const QString &folder) { extraEngineFolders().append(folder); }
namespace {

QString &certificateAuthorityFile()
{
    static QString path;
    return path;
}

} // namespace

void QueuePlayer::setCertificateAuthorityFile(const QString &path) { certificateAuthorityFile() = path; }

QueuePlayerEngine *QueuePlayer::engine()
{
    if (m_engineTried)
        return m_engine.get();
    // Set before the outcome is known, so a failure is remembered too: later calls return null
    // without another attempt or another log line.
    m_engineTried = true;
    QString error;
    QueuePlayerEngineFactory *factory = AudioModule::instance().factory(error);
    if (!factory) {
        qCCritical(Log::audioPlayer, "Failed to load the audio engine: %s", qUtf8Printable(error));
        return nullptr;
    }
    QueuePlayerEngine::Options options;
    options.audioOutput = UserDefaults::standard().string(QStringLiteral("audioOutput")).value_or(QString());
    // Kept for engineTimeChanged, which must tell a requested null output from one that was fallen
    // back to.
    m_audioOutput = options.audioOutput;
    options.userAgent = QStringLiteral("Hearthlark/") + AppInfo::version();
    options.clientName = AppInfo::displayName();
    // Read once here, so switching log categories later does not change what this engine passes
    // on.
    options.libraryLogLevel = libraryLogLevel();
    options.certificateAuthorityFile = certificateAuthorityFile();
    m_engine = factory->createEngine(options, *this);
    // play() or setRate() may have run before there was an engine, when only m_rate was stored;
    // this hands that rate over.
    m_engine->setRate(m_rate);
    return m_engine.get();
}

bool QueuePlayer::isValid()
{
    const QueuePlayerEngine *loaded = engine();
    return loaded && loaded->isValid();
}

void QueuePlayer::engineItemEnded(bool failed, double playedTo)
{
    NotificationCenter::defaultCenter().post(failed ? failedToPlayToEndTimeNotification : didPlayToEndTimeNotification,
                                             std::nullopt, QVariantMap{{itemPositionKey, playedTo}});
}

void QueuePlayer::engineTimeChanged(bool jumped)
{
    // mpv falls back to its null output when the configured one (or any it tries) cannot be opened.
    // Told once per item.
    const PlayerItemPtr current = currentItem();
    // A non-null current item implies that m_engine exists, so it is used unchecked. The property
    // is read last, only after a jump to an item not yet reported. m_silentItem is weak so that
    // remembering an item does not keep it alive.
    if (jumped && current && current != m_silentItem.lock() && m_audioOutput != QLatin1String("null")
        && m_engine->property("current-ao") == QStringLiteral("null")) {
        m_silentItem = current;
        qCWarning(Log::audioPlayer, "No audio output could be opened");
        NotificationCenter::defaultCenter().postDeferred(audioOutputUnavailableNotification);
    }
    notifyTimeObservers(jumped);
}

void QueuePlayer::engineResolveStream(const QUrl &url, const QList<PlayerItem::Header> &headers,
                                      std::function<void(std::optional<QUrl>)> resolved)
{
    constexpr std::chrono::seconds lookUpTime{15};
    QNetworkRequest request(url);
    request.setTransferTimeout(int(std::chrono::milliseconds(lookUpTime).count()));
    stopAtRedirects(request);
    for (const auto &[field, value] : headers)
        request.setRawHeader(field, value);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkReply *reply = m_network->head(request);
    // A QPointer, so it clears itself once the reply is deleted and never needs resetting.
    m_resolving = reply;
    const auto refused = followSafeRedirects(reply);
    // Also a server that trickles its headers in does not hold the stream up for longer.
    abortAfter(reply, lookUpTime);
    // With this player as context, the handler is dropped if the player is destroyed first.
    connect(reply, &QNetworkReply::finished, this, [reply, refused, url, resolved = std::move(resolved)] {
        reply->deleteLater();
        if (*refused) {
            qCWarning(Log::audioPlayer, "Refused a redirect of %s to another server", qUtf8Printable(redactedUrl(url)));
            resolved(std::nullopt);
            return;
        }
        // The reply's error is not examined: after a timeout, an abort or an HTTP error the engine
        // still gets the reply's URL and tries to open that.
        resolved(reply->url());
    });
}

void QueuePlayer::engineLog(QtMsgType type, const QString &message) { logRedacted(Log::audioPlayer(), type, message); }

void QueuePlayer::engineLibraryLog(QtMsgType type, const QString &message)
{
    logRedacted(Log::audioEngine(), type, message);
}

QString QueuePlayer::printableUrl(const QUrl &url) const { return redactedUrl(url); }

// Like items() and currentTime(), this asks m_engine directly instead of engine(), so reading the
// state does not load the module; without an engine the answer is that of an empty queue.
PlayerItemPtr QueuePlayer::currentItem() const { return m_engine ? m_engine->currentItem() : nullptr; }

QList<PlayerItemPtr> QueuePlayer::items() const { return m_engine ? m_engine->items() : QList<PlayerItemPtr>(); }

double QueuePlayer::currentTime() const
{
    return m_engine ? m_engine->currentTime() : std::numeric_limits<double>::quiet_NaN();
}

void QueuePlayer::appendItem(const PlayerItemPtr &item)
{
    if (!item)
        return;
    if (QueuePlayerEngine *loaded = engine())
        loaded->appendItem(item);
}

// Aborting also makes the reply finish, so the engine's pending callback is still answered. It
// comes before the engine's queue is emptied.
void QueuePlayer::removeAllItems()
{
    // mpv must not wait on a server that is slow to answer for a stream that is going.
    if (m_resolving)
        m_resolving->abort();
    if (m_engine)
        m_engine->removeAllItems();
}

void QueuePlayer::seek(double seconds, std::function<void(bool)> completion)
{
    if (m_engine) {
        m_engine->seek(seconds, std::move(completion));
        return;
    }
    // Nothing is queued before the engine is there.
    if (completion)
        QMetaObject::invokeMethod(this, [completion = std::move(completion)] { completion(false); }, Qt::QueuedConnection);
}

void QueuePlayer::play() { setRate(m_defaultRate); }

void QueuePlayer::pause() { setRate(0); }

void QueuePlayer::setRate(float rate)
{
    const bool wasPlaying = m_rate > 0;
    // NaN, infinities and negative values all become 0, that is, paused.
    m_rate = std::isfinite(rate) && rate > 0 ? rate : 0.0f;
    if (m_engine)
        m_engine->setRate(m_rate);
    // Only a change between paused and playing notifies: 0 to 1 does, 1 to 1.5 does not. The call
    // is queued so that observers do not run inside the caller's setRate().
    if (wasPlaying != (m_rate > 0))
        QMetaObject::invokeMethod(this, [this] { notifyTimeObservers(true); }, Qt::QueuedConnection);
}

void QueuePlayer::setDefaultRate(float rate)
{
    // An unusable value leaves the former default in place. A rate already playing is unaffected
    // until the next play().
    if (std::isfinite(rate) && rate > 0)
        m_defaultRate = rate;
}

void QueuePlayer::addPeriodicTimeObserver(double interval, QObject *context, std::function<void(double)> observer)
{
    // Written as a negation so that a NaN interval is refused as well.
    if (!(interval > 0) || !context || !observer)
        return;
    // The empty last slot differs from every slot number, so the first notification with a finite
    // time reaches the new observer.
    m_timeObservers.push_back(TimeObserver{interval, context, std::move(observer), std::nullopt});
}

void QueuePlayer::notifyTimeObservers(bool force)
{
    std::erase_if(m_timeObservers, [](const TimeObserver &o) { return o.context.isNull(); });
    const double t = currentTime();
    // Without a current item the time is NaN, and even a forced notification calls nobody.
    if (!std::isfinite(t))
        return;
    // Collect first: an observer may add observers or change the queue.
    std::vector<std::pair<QPointer<QObject>, std::function<void(double)>>> due;
    for (TimeObserver &observer : m_timeObservers) {
        // Media time is cut into slots of one interval, and an observer is due when the slot
        // changes. With an interval of 0.5, 12.3 s and 12.49 s both fall in slot 24, so the second
        // is skipped; 12.5 s opens slot 25. A jump backwards changes the slot too.
        const auto slot = qint64(std::floor(t / observer.interval));
        if (!force && observer.lastSlot == slot)
            continue;
        // Recorded for forced calls as well, so the next ordinary tick in the same slot does not
        // repeat them.
        observer.lastSlot = slot;
        due.emplace_back(observer.context, observer.callback);
    }
    for (const auto &[context, callback] : due) {
        // Checked again because an earlier callback in this loop may have destroyed the context.
        if (context)
            callback(t);
    }
}

std::optional<QString> QueuePlayer::mpvProperty(const char *name)
{
    const QueuePlayerEngine *loaded = engine();
    return loaded ? loaded->property(name) : std::nullopt;
}

} // namespace Platform
