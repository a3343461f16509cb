#pragma once

#include "App/Components/ScreenController.h"
#include "Base/Model/ItemListModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AudiobookshelfClient;

namespace App {

// The series tab of an audiobook library: every series of the library in the server's order (by
// name), in one request for the library id held when the load starts (another library starts the
// tab over). A library without series is the empty state; a failed load the error view with a
// retry (the base's rules).
class SeriesTabModel : public ScreenLoad<QList<SeriesPtr>> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    Q_PROPERTY(ItemListModel *series READ series CONSTANT)

public:
    // From the shared client.
    explicit SeriesTabModel(QObject *parent = nullptr);
    explicit SeriesTabModel(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] QString libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] ItemListModel *series() const { return m_series; }

Q_SIGNALS:
    void libraryIdChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<SeriesPtr> &&series) override;

private:
    AudiobookshelfClient &m_client;
    QString m_libraryId;
    ItemListModel *m_series;
};

} // namespace App
