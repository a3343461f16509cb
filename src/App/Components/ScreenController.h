#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace App {

// The base of every screen's controller: what the screen shows while its data loads, once it is
// there, when the answer was empty, and when the load failed (with what kind of failure), and the
// way to load again. A controller made in QML loads as soon as it is complete (set `autoLoad`
// false to start it yourself); reload() loads again, refresh() is the user's retry and pull to
// refresh.
//
// A load that fails while content is shown keeps that content (only `errorKind` tells of the
// failure; a refresh the user asked for, refresh(), also says so in the app's message toast); a
// load that fails while there is none (no answer yet, or an empty one) shows the failure. Loads
// are neither cancelled nor
// merged: by default each one that finishes writes its answer, so the last to finish wins; a
// screen whose newer load replaces the older ones (a search) takes `Completion::LatestStarted`,
// and then an answer overtaken by a newer load writes nothing. An answer that arrives after its
// controller was destroyed (its page was popped) writes nothing at all.
//
// A screen derives from ScreenLoad<Result> below, not from this class.
class ScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("A screen's controller is one of its own subclasses.")
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(ErrorKind errorKind READ errorKind NOTIFY errorKindChanged)
    // A load runs, also a refresh over content that stays shown meanwhile.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool autoLoad READ autoLoad WRITE setAutoLoad NOTIFY autoLoadChanged)

public:
    enum class LoadState {
        Loading, // no answer yet (or a retry after a failure)
        Ready,   // the answer is shown
        Empty,   // the answer was successful and empty
        Failed,  // the load failed before anything was shown
    };
    Q_ENUM(LoadState)
    enum class ErrorKind {
        None,     // the last load that finished succeeded
        Server,   // the server could not be reached, refused, or answered something unusable
        SignIn,   // the server no longer accepts the sign-in (the token)
        NotFound, // what the screen shows does not exist (any longer)
        Store,    // the on-device store failed
        Other,
        Certificate, // the server's TLS certificate is not trusted here (nothing was sent)
    };
    Q_ENUM(ErrorKind)
    // Which finished loads write their answer: each one (the last to finish wins), or only the
    // latest started.
    enum class Completion { LastToFinish, LatestStarted };

    ~ScreenController() override;

    [[nodiscard]] LoadState loadState() const { return m_loadState; }
    [[nodiscard]] ErrorKind errorKind() const { return m_errorKind; }
    [[nodiscard]] bool loading() const { return m_running > 0; }
    [[nodiscard]] bool autoLoad() const { return m_autoLoad; }
    void setAutoLoad(bool autoLoad);

    // Starts a load; the one that is running goes on.
    Q_INVOKABLE void reload();
    // The same, asked for by the user (a refresh key, a pull, a retry): when it fails while the
    // content stays shown, the message toast says so.
    Q_INVOKABLE void refresh();

    // The kind of a failure as a load (or any other server or store operation) threw it; its
    // words are in FailureTexts.
    [[nodiscard]] static ErrorKind errorKindOf(const std::exception_ptr &failure);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void loadStateChanged();
    void errorKindChanged();
    void loadingChanged();
    void autoLoadChanged();

protected:
    explicit ScreenController(QObject *parent = nullptr);

    void setCompletion(Completion completion) { m_completion = completion; }
    // For a screen whose subject changed (another library): forgets what was shown (the state
    // goes back to Loading, without an error) and starts a load; the answers of the loads started
    // before are dropped. The subclass clears its content first.
    void startOver();
    // The same without a new load: the screen has nothing to load now (an emptied search).
    void forget();
    // For a library's tab: takes `libraryId` into `member`. Another library than the one held
    // empties the tab (`clear`) and starts it over, so that it never shows one library's items
    // under another library's name; its first library waits for the tab's own load. Returns
    // whether the id changed.
    bool takeLibraryId(QString &member, const QString &libraryId, const std::function<void()> &clear);

    // For a screen whose answer is shown anew without a load (a setting that hides or shows part
    // of it changed): the empty state while nothing is left to show, the content again once there
    // is. Changes nothing while no answer is shown (loading, failed).
    void showAgain(bool hasContent);

    // One load, started by reload(): the subclass's part, which fetches and then applies.
    virtual QCoro::Task<void> runLoad(quint64 generation) = 0;

    // Marks, once per showing of the screen's content (again after startOver()), that its first
    // rows are in its list: "<controller>: rows shown (<rows>) <ms> ms after the load began" at
    // info level of "io.qvb.hearthlark.Screens". Done by finishLoad() for an answer with content,
    // unless rowsFollow(): the subclass then marks its rows when they reach its list.
    void markRowsShown(qsizetype rows);
    [[nodiscard]] virtual bool rowsFollow() const { return false; }

    // The load that writes failed while content is shown. A screen whose content answered another
    // request than the one that failed (a search's hits for an older query) clears it and returns
    // true: the failure then shows in its place. By default the content stays.
    virtual bool discardContent() { return false; }

    // Whether the answer of the load `generation` is still to be written (the controller lives
    // when this is called).
    [[nodiscard]] bool accepts(quint64 generation) const;
    // The end of the load `generation`: its answer was written (`hasContent` tells Ready from
    // Empty), or it failed with `failure`, or (accepted false) it is dropped.
    void finishLoad(bool accepted, bool hasContent, const std::exception_ptr &failure);

private:
    void setLoadState(LoadState state);
    void setErrorKind(ErrorKind kind);

    LoadState m_loadState = LoadState::Loading;
    ErrorKind m_errorKind = ErrorKind::None;
    Completion m_completion = Completion::LastToFinish;
    bool m_autoLoad = true;
    // A refresh the user asked for has not finished yet.
    bool m_refreshAsked = false;
    int m_running = 0;
    quint64 m_generation = 0;
    // Loads started before this one were started over.
    quint64 m_firstAccepted = 0;
    bool m_rowsMarked = false;
    QElapsedTimer m_sinceLoad; // since the latest load began
};

// A screen's controller over the answer type of its load. The subclass says how to fetch (fetch())
// and how to take an answer in (apply()); the base runs the fetch, guards its end and sets the
// state.
//
//     class SeriesPageController : public ScreenLoad<QList<Audiobook *>> {
//         Fetch fetch() override
//         {
//             return [client = &AudiobookshelfClient::shared(), id = m_seriesId] { return client->getSeries(id); };
//         }
//         bool apply(QList<Audiobook *> &&books) override { m_books = books; ...; return !books.isEmpty(); }
//     };
template <typename Result>
class ScreenLoad : public ScreenController {
public:
    // Makes one load's task. The fetch may outlive the controller (it runs to its end after the
    // page is gone), so it works on what it captured when it was made, never on the controller;
    // the base keeps it alive until its task is done.
    using Fetch = std::function<QCoro::Task<Result>()>;

protected:
    using ScreenController::ScreenController;

    [[nodiscard]] virtual Fetch fetch() = 0;
    // Takes a successful answer in; only called while the controller lives and the answer is
    // still wanted. Returns whether there is anything to show (false: the empty state).
    virtual bool apply(Result &&result) = 0;

private:
    QCoro::Task<void> runLoad(quint64 generation) final
    {
        return run(QPointer<ScreenLoad>(this), fetch(), generation);
    }

    static QCoro::Task<void> run(QPointer<ScreenLoad> self, Fetch fetch, quint64 generation)
    {
        std::exception_ptr failure;
        std::optional<Result> result;
        try {
            result.emplace(co_await fetch());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        const bool accepted = self->accepts(generation);
        const bool hasContent = accepted && result && self->apply(std::move(*result));
        self->finishLoad(accepted, hasContent, failure);
    }
};

} // namespace App
