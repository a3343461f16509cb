/*
 * Keeps the state of a screen right while several loads overlap. Each reload() numbers its load
 * and passes the number to runLoad(); the load's end comes back through accepts(), which decides
 * whether the answer still counts, and finishLoad(), which sets the state. One counter holds how
 * many loads run, another tells them apart. While the controller lives, each reload() needs
 * exactly one finishLoad(), or `loading` stays true.
 */
#include "App/Components/ScreenController.h"

#include "App/Components/FailureTexts.h"

#include "App/Components/ItemActions.h"
#include "Base/Client/AudiobookshelfClient.h"
#include "Offline/ModelStore.h"
#include "Offline/OfflineManager.h"
#include "Platform/Log.h"

#include <utility>

namespace App {

ScreenController::ScreenController(QObject *parent) : QObject(parent) {}

ScreenController::~ScreenController() = default;

void ScreenController::setAutoLoad(bool autoLoad)
{
    if (autoLoad == m_autoLoad)
        return;
    m_autoLoad = autoLoad;
    Q_EMIT autoLoadChanged();
}

// QML calls this once the initial properties are set, so `autoLoad: false` is already known here.
// Setting autoLoad later starts nothing.
void ScreenController::componentComplete()
{
    if (m_autoLoad)
        reload();
}

void ScreenController::reload()
{
    // Counter, state and timer are set before runLoad(), because a load may run to its end inside
    // that call.
    ++m_running;
    if (m_running == 1)
        Q_EMIT loadingChanged();
    // Only a failure gives way to the spinner; Ready and Empty stay as they are while the load
    // runs.
    if (m_loadState == LoadState::Failed)
        setLoadState(LoadState::Loading);
    m_sinceLoad.start();
    runLoad(++m_generation);
}

void ScreenController::refresh()
{
    m_refreshAsked = true;
    reload();
}

void ScreenController::startOver()
{
    forget();
    reload();
}

void ScreenController::forget()
{
    // With m_generation at 3 this becomes 4: loads 1 to 3 are refused, and the next one, numbered
    // 4, counts. The refused ones still keep `loading` true until they end.
    m_firstAccepted = m_generation + 1;
    m_refreshAsked = false;
    m_rowsMarked = false;
    setErrorKind(ErrorKind::None);
    setLoadState(LoadState::Loading);
}

bool ScreenController::takeLibraryId(QString &member, const QString &libraryId, const std::function<void()> &clear)
{
    if (member == libraryId)
        return false;
    const bool other = !member.isEmpty();
    // Stored before startOver(), whose load is put together at once and would otherwise ask for
    // the old library.
    member = libraryId;
    if (other) {
        clear();
        startOver();
    }
    return true;
}

void ScreenController::showAgain(bool hasContent)
{
    if (m_loadState == LoadState::Ready || m_loadState == LoadState::Empty)
        setLoadState(hasContent ? LoadState::Ready : LoadState::Empty);
}

bool ScreenController::accepts(quint64 generation) const
{
    if (generation < m_firstAccepted)
        return false;
    // With loads 4 and 5 running, LatestStarted refuses 4 even if it ends last, while LastToFinish
    // takes both.
    return m_completion == Completion::LastToFinish || generation == m_generation;
}

void ScreenController::finishLoad(bool accepted, bool hasContent, const std::exception_ptr &failure)
{
    if (accepted) {
        // The first accepted load to finish uses up the request, even one started before the
        // refresh, so a refresh brings at most one toast.
        const bool refreshAsked = std::exchange(m_refreshAsked, false);
        if (failure) {
            // Set before the load state, so that whoever hears of Failed finds the kind in place;
            // the toast's text reads it too.
            setErrorKind(errorKindOf(failure));
            // Content that is shown stays (unless the screen discards it); an empty state or a
            // spinner gives way to the failure.
            if (m_loadState != LoadState::Ready || discardContent())
                setLoadState(LoadState::Failed);
            else if (refreshAsked)
                ItemActions::announce(qtTrId("toast.refresh.failed").arg(FailureTexts::causeText(m_errorKind)));
        } else {
            setErrorKind(ErrorKind::None);
            setLoadState(hasContent ? LoadState::Ready : LoadState::Empty);
            if (hasContent && !rowsFollow())
                markRowsShown(-1);
        }
    }
    // Dropped loads are counted down as well, and only after the state is set, so loadingChanged()
    // finds the final state.
    --m_running;
    if (m_running == 0)
        Q_EMIT loadingChanged();
}

void ScreenController::markRowsShown(qsizetype rows)
{
    if (m_rowsMarked)
        return;
    m_rowsMarked = true;
    const QByteArray count = rows >= 0 ? QByteArray::number(rows) : QByteArrayLiteral("?");
    qCInfo(Platform::Log::screens, "%s: rows shown (%s) %lld ms after the load began", metaObject()->className(),
           count.constData(), qlonglong(m_sinceLoad.isValid() ? m_sinceLoad.elapsed() : -1));
}

ScreenController::ErrorKind ScreenController::errorKindOf(const std::exception_ptr &failure)
{
    // `failure` must not be null, as rethrowing a null exception_ptr is undefined; finishLoad()
    // tests it first. Client errors without a kind of their own count as Server.
    try {
        std::rethrow_exception(failure);
    } catch (AudiobookshelfClientError error) {
        if (error == AudiobookshelfClientError::unauthorized)
            return ErrorKind::SignIn;
        if (error == AudiobookshelfClientError::untrustedCertificate)
            return ErrorKind::Certificate;
        const bool notFound = error == AudiobookshelfClientError::missing || error == AudiobookshelfClientError::notFound;
        return notFound ? ErrorKind::NotFound : ErrorKind::Server;
    } catch (const OfflineManager::Error &error) {
        return error.code() == OfflineManager::OfflineError::missing ? ErrorKind::NotFound : ErrorKind::Store;
    } catch (const StoreError &) {
        return ErrorKind::Store;
    } catch (...) {
        return ErrorKind::Other;
    }
}

void ScreenController::setLoadState(LoadState state)
{
    if (state == m_loadState)
        return;
    // Stored before the signal, so handlers that read the property get the new value.
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

void ScreenController::setErrorKind(ErrorKind kind)
{
    if (kind == m_errorKind)
        return;
    m_errorKind = kind;
    Q_EMIT errorKindChanged();
}

} // namespace App
