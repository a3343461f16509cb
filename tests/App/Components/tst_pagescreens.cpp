// Pages and navigation in Qt Quick Test: the library tabs with their own page stacks, every way
// back, the status views over a screen's controller, and a page popped while it loads. With
// HEARTHLARK_SCREENSHOT_DIR set (the Xvfb run), the tabs and the status views are saved as PNGs.

#include "App/Components/ScreenController.h"
#include "App/QuickTestSetup.h"

#include "Base/Client/AudiobookshelfClient.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QtQuickTest>

// A screen whose load answers `answer` after `delay` milliseconds: a list of texts, or a failure
// for "fail", "missing" and "untrusted".
class TestScreen : public App::ScreenLoad<QStringList> {
    Q_OBJECT
    Q_PROPERTY(QString itemId MEMBER m_itemId NOTIFY changed)
    Q_PROPERTY(QVariant answer MEMBER m_answer NOTIFY changed)
    Q_PROPERTY(int delay MEMBER m_delay NOTIFY changed)
    Q_PROPERTY(QStringList items READ items NOTIFY changed)
    Q_PROPERTY(int loads READ loads NOTIFY changed)
public:
    using ScreenLoad::ScreenLoad;
    QStringList items() const { return m_items; }
    int loads() const { return m_loads; }
    // Answers written, by the screen's item id, to tell that a popped page got none.
    static inline QHash<QString, int> appliedFor;

Q_SIGNALS:
    void changed();

protected:
    Fetch fetch() override
    {
        ++m_loads;
        Q_EMIT changed();
        return [answer = m_answer, delay = m_delay]() -> QCoro::Task<QStringList> {
            QTimer timer;
            timer.start(delay);
            co_await timer;
            if (answer == QStringLiteral("fail"))
                throw AudiobookshelfClientError::invalidResponse;
            if (answer == QStringLiteral("missing"))
                throw AudiobookshelfClientError::missing;
            if (answer == QStringLiteral("untrusted"))
                throw AudiobookshelfClientError::untrustedCertificate;
            co_return answer.toStringList();
        };
    }
    bool apply(QStringList &&result) override
    {
        ++appliedFor[m_itemId];
        m_items = result;
        Q_EMIT changed();
        return !m_items.isEmpty();
    }

private:
    QString m_itemId;
    QVariant m_answer;
    int m_delay = 0;
    QStringList m_items;
    int m_loads = 0;
};

class PagesHarness : public ScreenHarness {
    Q_OBJECT
public:
    PagesHarness() { qmlRegisterType<TestScreen>("PagesTest", 1, 0, "TestScreen"); }
    Q_INVOKABLE int appliedFor(const QString &itemId) const { return TestScreen::appliedFor.value(itemId); }
};

using Setup = HarnessSetup<PagesHarness>;

QUICK_TEST_MAIN_WITH_SETUP(pages, Setup)
#include "tst_pagescreens.moc"
