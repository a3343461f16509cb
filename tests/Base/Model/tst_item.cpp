#include "Base/Model/Item.h"

#include <QtTest>

class TestItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void equalityFollowsIdAcrossClasses()
    {
        Author author(QStringLiteral("x"), QStringLiteral("lib"), QStringLiteral("Ada"), QStringLiteral("Ada"),
                      std::nullopt, std::nullopt, {}, QDateTime(), std::nullopt);
        Series series(QStringLiteral("x"), QStringLiteral("lib"), QStringLiteral("Other"), std::nullopt,
                      std::nullopt, std::nullopt, {}, QDateTime(), std::nullopt, {});
        QVERIFY(static_cast<const Item &>(author) == static_cast<const Item &>(series));
        QCOMPARE(qHash(static_cast<const Item &>(author)), qHash(static_cast<const Item &>(series)));
    }
};

QTEST_GUILESS_MAIN(TestItem)
#include "tst_item.moc"
