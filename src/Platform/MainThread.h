#pragma once

#include <QCoreApplication>
#include <QThread>

namespace Platform {

// Gives a shared service, made on first use, its home on the main thread (when an application
// exists), whichever thread asked for it first: its signals and timers then run there.
template <typename T>
T *onMainThread(T *object)
{
    if (QCoreApplication::instance())
        object->moveToThread(QCoreApplication::instance()->thread());
    return object;
}

} // namespace Platform
