#pragma once

#include "App/Components/DesktopInput.h"
#include "App/Components/LiveItemStates.h"
#include "Platform/Localization.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>

#include <clocale>
#include <memory>

// What every screen test's harness offers its QML: a look at written files and where screenshots go.
class ScreenHarness : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool fileExists(const QString &path) const { return QFileInfo(path).isFile() && QFileInfo(path).size() > 0; }

    // Where a screenshot of that name goes; empty when screenshots are not taken.
    Q_INVOKABLE QString screenshotPath(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("HEARTHLARK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return {};
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + QStringLiteral(".png"));
    }
};

// What a Qt Quick Test of the app's screens sets up before its first QML file: the app's texts, the
// Basic style, the live state of listed items, the desktop's keys and wheel, the app's QML module
// from the resources, and the test's harness as `harness`.
class QuickTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        Platform::Localization::install(*QCoreApplication::instance());
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // As the app does: the audio engine's locale, then the live state of listed items.
        std::setlocale(LC_NUMERIC, "C");
        App::LiveItemStates::install();
        App::DesktopInput::install();
        m_harness = makeHarness();
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The app's module lives in the resources, as it does in the app.
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), m_harness.get());
    }

protected:
    virtual std::unique_ptr<QObject> makeHarness() = 0;
    void releaseHarness() { m_harness.reset(); }

private:
    std::unique_ptr<QObject> m_harness;
};

// The setup for a test whose harness is a default-constructed `Harness`.
template <typename Harness>
class HarnessSetup : public QuickTestSetup {
protected:
    std::unique_ptr<QObject> makeHarness() override { return std::make_unique<Harness>(); }
};
