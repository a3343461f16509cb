#pragma once

#include <QDBusConnection>
#include <QString>
#include <QTextStream>

namespace App {

// `hearthlark --play-media NAME`: asks the running app over the session bus to resolve the name
// and to handle the first item found, prints the outcome and gives the exit status: 0 when
// playback started (its audio plays), 1 when nothing was found, the server could not be searched
// or nothing could be played, 2 when no app runs.
// The bus is never asked to start one.
class PlayMediaCommand {
public:
    enum ExitStatus { started = 0, failed = 1, notRunning = 2 };

    PlayMediaCommand(QDBusConnection connection, QTextStream &out, QTextStream &err);

    int run(const QString &name);

    // How long the app may take for each step (it searches the server).
    int timeoutMs = 90'000;

private:
    QDBusConnection m_connection;
    QTextStream &m_out;
    QTextStream &m_err;
};

} // namespace App
