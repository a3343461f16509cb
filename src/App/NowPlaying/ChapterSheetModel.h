#pragma once

#include "Base/Model/ItemHandle.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace App {

// The chapter list of the item that plays, shown from the full-screen player: the player's item,
// chapters, duration and position (on the whole item's timeline) as the sheet shows them; the rows
// of the chapters that hold the position are marked current. A tap on a row seeks to the chapter's
// start.
class ChapterSheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemHandle item READ item NOTIFY itemChanged)
    Q_PROPERTY(double duration READ duration NOTIFY currentTimeChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY currentTimeChanged)
    // Fewer than two chapters count as none: the sheet shows its empty text.
    Q_PROPERTY(bool hasChapters READ hasChapters NOTIFY itemChanged)
    // The first row whose chapter holds the position; -1 for none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentTimeChanged)

public:
    enum Role { titleRole = Qt::UserRole + 1, lengthTextRole, startRole, endRole, currentRole };

    explicit ChapterSheetModel(QObject *parent = nullptr);

    [[nodiscard]] ItemHandle item() const;
    [[nodiscard]] double duration() const;
    [[nodiscard]] double currentTime() const;
    [[nodiscard]] QString timeLeftText() const;
    [[nodiscard]] bool hasChapters() const;
    [[nodiscard]] int currentRow() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Seeks to the start of the chapter in that row (an item time).
    Q_INVOKABLE void seekToChapter(int row);

    // A chapter holds a time from its start up to, not including, its end.
    [[nodiscard]] static bool isCurrent(const PlayableItem::Chapter &chapter, double time);

Q_SIGNALS:
    void itemChanged();
    void currentTimeChanged();

private:
    [[nodiscard]] static const QList<PlayableItem::Chapter> &chapters();
};

// The passive chapter list of a detail page: nothing for fewer than two chapters, else a
// collapsible list of titles and lengths under "%lld chapters". No player connection.
class ChaptersViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A list of ChapterValue, in the order shown.
    Q_PROPERTY(QVariantList chapters READ chapters WRITE setChapters NOTIFY chaptersChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY chaptersChanged)
    Q_PROPERTY(QString label READ label NOTIFY chaptersChanged)
    // Maps of "title" and "lengthText".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY chaptersChanged)
public:
    using QObject::QObject;

    [[nodiscard]] QVariantList chapters() const { return m_chapters; }
    void setChapters(const QVariantList &chapters);
    [[nodiscard]] bool shown() const { return m_chapters.size() >= 2; }
    [[nodiscard]] QString label() const;
    [[nodiscard]] QVariantList rows() const;

Q_SIGNALS:
    void chaptersChanged();

private:
    QVariantList m_chapters;
};

} // namespace App
