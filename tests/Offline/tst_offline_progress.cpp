#include "OfflineTestSupport.h"

#include "Platform/NotificationCenter.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(std::optional<QString>)

using ProgressType = OfflineProgress::ProgressType;

class TestOfflineProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { OfflineTest::clearStore(); }
    void tst_placeholder() {}
};

QTEST_GUILESS_MAIN(TestOfflineProgress)
#include "tst_offline_progress.moc"
