#pragma once

#include "App/Audiobooks/AudiobooksFilterSort.h"
#include "App/Components/ScreenController.h"
#include "Base/Model/ItemListModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AudiobookshelfClient;

namespace App {

// The library tab of an audiobook library: every audiobook of the library, read from the server in
// one answer (decoded off the main thread by the client), shown narrowed and ordered by the
// screen's display, filter and sort choices (`choices`, seeded from the stored settings, its menu
// storing every choice). A choice made shows at once, without a request; so does the progress of
// an audiobook that moves it in or out of a progress filter. The filter takes the progress of
// every audiobook from the progress index, never one look-up per audiobook.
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

Q_SIGNALS:
    void libraryIdChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<AudiobookPtr> &&audiobooks) override;

private:
    void liveStateChanged(const QStringList &ids);
    void show();

    AudiobookshelfClient &m_client;
    QString m_libraryId;
    AudiobooksFilterSort *m_choices;
    ItemListModel *m_shown;
    QList<AudiobookPtr> m_library;
};

} // namespace App
