#pragma once

#include "App/Components/ScreenController.h"
#include "Base/Model/ItemListModel.h"
#include "Base/Model/Library.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

// The controllers of a podcast library's first three tabs: the personalized home, the latest
// episodes and the whole library. Each reads the active library's id (`libraryId`, the view
// environment) when a load starts; a change to another library starts the tab over, so that a tab
// never shows one library's items under another library's name. Answers keep the server's order.

namespace App {

// The home tab: the server's personalized rows of the library. Episode rows come first, then the
// podcast rows, each in the server's order; the "continue-listening" row (that id exactly) is the
// featured one. An answer without rows is the empty state.
class PodcastHomeController : public ScreenLoad<std::pair<QList<EpisodeHomeRow>, QList<PodcastHomeRow>>> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)
    // Maps of "rowId", "label" (shown as the server wrote it), "kind" ("featured", "episodes" or
    // "podcasts") and "items" (the row's ItemListModel). A refresh that keeps the rows' ids, labels
    // and kinds keeps this list and only refills the rows' models.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    using Rows = std::pair<QList<EpisodeHomeRow>, QList<PodcastHomeRow>>;

    // Loads from the shared API client.
    explicit PodcastHomeController(QObject *parent = nullptr);
    // Loads with `load` (the library id in, the rows out).
    explicit PodcastHomeController(std::function<QCoro::Task<Rows>(QString)> load, QObject *parent = nullptr);

    [[nodiscard]] const QString &libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] QVariantList rows() const { return m_rowEntries; }

    // The kind of a home row by its id: "featured" for "continue-listening", else "episodes".
    [[nodiscard]] static QString episodeRowKind(const QString &rowId);

Q_SIGNALS:
    void libraryIdChanged();
    void rowsChanged();

protected:
    [[nodiscard]] Fetch fetch() override;
    bool apply(Rows &&rows) override;

private:
    struct Row {
        QString id;
        QString label;
        QString kind;
        QList<ItemPtr> items;
    };
    void showRows(const QList<Row> &rows);

    std::function<QCoro::Task<Rows>(QString)> m_load;
    QString m_libraryId;
    QList<Row> m_rows;
    QVariantList m_rowEntries;
    QHash<QString, QPointer<ItemListModel>> m_models; // by row id
};

// A tab that lists items of one kind of the library (`items`), in the server's order; an empty
// answer is the empty state.
class LibraryItemsController : public ScreenLoad<QList<ItemPtr>> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One of its subclasses says what it lists.")
    Q_PROPERTY(QString libraryId READ libraryId WRITE setLibraryId NOTIFY libraryIdChanged)

public:
    using Load = std::function<QCoro::Task<QList<ItemPtr>>(QString)>;

    [[nodiscard]] const QString &libraryId() const { return m_libraryId; }
    void setLibraryId(const QString &libraryId);
    [[nodiscard]] ItemListModel *items() const { return m_items; }

Q_SIGNALS:
    void libraryIdChanged();

protected:
    // Loads with `load` (the library id in).
    LibraryItemsController(Load load, QObject *parent);

    [[nodiscard]] Fetch fetch() override;
    bool apply(QList<ItemPtr> &&items) override;

private:
    Load m_load;
    QString m_libraryId;
    ItemListModel *m_items;
};

// The latest episodes tab: the 20 most recent episodes of the library's podcasts.
class LatestEpisodesController : public LibraryItemsController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemListModel *episodes READ items CONSTANT)

public:
    static constexpr int limit = 20;

    explicit LatestEpisodesController(QObject *parent = nullptr);
    // Loads with `load` (the limit and the library id in).
    explicit LatestEpisodesController(std::function<QCoro::Task<QList<EpisodePtr>>(int, QString)> load,
                                      QObject *parent = nullptr);
    [[nodiscard]] ItemListModel *episodes() const { return items(); }
};

// The library tab: every podcast of the library.
class PodcastLibraryController : public LibraryItemsController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemListModel *podcasts READ items CONSTANT)

public:
    explicit PodcastLibraryController(QObject *parent = nullptr);
    explicit PodcastLibraryController(std::function<QCoro::Task<QList<PodcastPtr>>(QString)> load,
                                      QObject *parent = nullptr);
    [[nodiscard]] ItemListModel *podcasts() const { return items(); }
};

} // namespace App
