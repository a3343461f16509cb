#pragma once

#include "Base/Model/ItemListModel.h"

#include <QSet>
#include <QString>

namespace App {

// The app's source of the live state of listed items: progress from the progress index (an
// episode by its episode id, any other item by its item id), the download status of audiobooks and
// episodes from the download-status index, and whether the shared player has the item and plays
// it. The changes it hears of in one pass of the event loop reach the lists as one announcement,
// so a report that writes several values of one record touches each row once. Main thread.
class LiveItemStates : public ItemStateSource {
    Q_OBJECT
public:
    static LiveItemStates &shared();
    // Makes the shared one the source of every item list and item state made from now on. The app
    // calls it at start, after the locale the audio engine needs is set.
    static void install();

    [[nodiscard]] ItemLiveState stateOf(const Item &item) override;

private:
    LiveItemStates();
    void noteChanged(const QString &id);
    void announce();

    QString m_currentId;
    QSet<QString> m_pending;
};

} // namespace App
