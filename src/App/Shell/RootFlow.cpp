/*
 * Holds the window's current step and changes it on a completed sign-in, on the result of the
 * session import and on the "offline" entry of a library-changed notification. These changes go
 * through setStep(), which signals only when the step really differs.
 */
#include "App/Shell/RootFlow.h"

#include "Base/Client/AudiobookshelfClient.h"
#include "Base/Model/Library.h"

#include <QMetaEnum>

namespace App {

RootFlow::RootFlow(QObject *parent) : RootFlow(initialStep(AudiobookshelfClient::shared().isAuthorized()), parent) {}

RootFlow::RootFlow(Step initial, QObject *parent) : QObject(parent), m_step(initial)
{
    Platform::NotificationCenter::defaultCenter().addObserver(
        Library::libraryChangedNotification(), std::nullopt, this,
        [this](const Platform::Notification &notification) { onLibraryChanged(notification); });
}

QString RootFlow::stepName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<Step>().valueToKey(static_cast<int>(m_step)));
}

RootFlow::Step RootFlow::initialStep(bool hasToken)
{
    return hasToken ? Step::sessionImport : Step::login;
}

void RootFlow::signedIn()
{
    setStep(Step::sessionImport);
}

void RootFlow::importFinished(bool success)
{
    setStep(success ? Step::library : Step::offline);
}

void RootFlow::setStep(Step step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void RootFlow::onLibraryChanged(const Platform::Notification &notification)
{
    // Only a Boolean "offline" entry moves the root; "libraryId" belongs to the library root.
    const auto offline = notification.userInfo.constFind(QStringLiteral("offline"));
    if (offline == notification.userInfo.constEnd() || offline->typeId() != QMetaType::Bool)
        return;
    // Coming back online leads through the session import again, not straight to the library, so
    // the progress is synchronised first. A repeated "offline" entry with the same value finds the
    // step already set and signals nothing.
    setStep(offline->toBool() ? Step::offline : Step::sessionImport);
}

} // namespace App
