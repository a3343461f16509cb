#pragma once

#include "App/Audiobooks/AudiobooksFilterSort.h"
#include "App/Components/ScreenController.h"
#include "Base/Model/ItemListModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <vector>

class AudiobookshelfClient;

namespace App {

// The library tab of an audiobook library: every audiobook of the library, read from the server in
// one answer (decoded off the main thread by the client), shown narrowed and ordered by the
// screen's display, filter and sort choices (`choices`, seeded from the stored settings, its menu
// storing every choice). A choice made shows at once, without a request; so does the progress of
// an audiobook that moves it in or out of a progress filter. The filter takes the progress of
// every audiobook from the progress index, never one look-up per audiobook.
//
// The sort keys of the library are made once per audiobook and order (when the order is first
// shown) and kept with the library; a large library is keyed, sorted and filtered on a worker
// thread, and its rows reach the list when that is done, so that the window never waits for it.
// An answer that has not changed (the client hands back the very list it gave before) changes
// nothing at all.
//
// An empty library is the empty state; a failed load the error view with a retry (the base's rules).
class AllAudiobooksModel : public ScreenLoad<QList<AudiobookPtr>> {
    Q_OBJECT
    QML_ELEMENT
    // The active library, read when a load starts; another one starts the tab over.
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(AudiobooksFilterSort *choices READ choices CONSTANT)
    // What the tab shows, in order.
    Q_PROPERTY(ItemListModel *audiobooks READ audiobooks CONSTANT)

public:
    // From the shared client and defaults.
    explicit AllAudiobooksModel(QObject *parent = nullptr);
    AllAudiobooksModel(AudiobookshelfClient &client, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] AudiobooksFilterSort *choices() const { return m_choices; }
    [[nodiscard]] ItemListModel *audiobooks() const { return m_shown; }
    // The whole library as the server listed it.
    [[nodiscard]] const QList<AudiobookPtr> &library() const { return m_library; }

    // What the tab shows of a library under the choices: their filter and order, with the
    // progress of every audiobook from the progress index (only when the filter needs it).
    [[nodiscard]] static QList<AudiobookPtr> shownAudiobooks(const QList<AudiobookPtr> &library,
                                                             const AudiobooksFilterSort &choices);

    // Libraries from this size on are arranged on a worker thread.
    static constexpr qsizetype arrangedOffThread = 2000;

Q_SIGNALS:
    void libraryIdChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<AudiobookPtr> &&audiobooks) override;
    [[nodiscard]] bool rowsFollow() const override { return m_arranging; }

private:
    using Keys = std::shared_ptr<const std::vector<SortKey>>;

    void liveStateChanged(const QStringList &ids);
    void show();
    void showArranged(const QList<AudiobookPtr> &shown);

    AudiobookshelfClient &m_client;
    QString m_libraryId;
    AudiobooksFilterSort *m_choices;
    ItemListModel *m_shown;
    QList<AudiobookPtr> m_library;
    // The sort keys of m_library, by order; none until the order is shown.
    std::array<Keys, std::size(AudiobooksFilterSort::sortOrders)> m_keys;
    // The arrangement on a worker thread whose rows are to be shown; older ones are dropped.
    quint64 m_arrangement = 0;
    bool m_arranging = false;
};

} // namespace App
