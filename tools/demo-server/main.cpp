// A stand-in Audiobookshelf server for trying the app: the tests' fake server with a small
// generated library, on 127.0.0.1. Prints its address and the credentials; stops on Ctrl-C.

#include "App/Shell/Application.h"
#include "DemoLibrary.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

// Starts the demo from the command line: it opens the port, makes the library in a temporary
// folder, prints how to sign in and runs the event loop until told to stop. Failures before the
// loop go to stderr and return 1. The port comes first, so a taken one is reported before the slow
// making of audio.
int main(int argc, char *argv[])
{
    // Covers are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hearthlark-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A demo Audiobookshelf server for Hearthlark on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 13378)."),
                                        QStringLiteral("port"), QStringLiteral("13378"));
    parser.addOption(portOption);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Declared before the server and the library, so it is destroyed after them: the folder and
    // its files outlast their users.
    QTemporaryDir media;
    if (!media.isValid()) {
        err << "demo-server: no temporary folder\n";
        return 1;
    }

    TestSupport::FakeServer server;
    bool portOk = false;
    // Fails for text and for numbers above 65535. Port 0 lets the system choose, which is why the
    // address printed later comes from server.url().
    const quint16 port = parser.value(portOption).toUShort(&portOk);
    if (!portOk || !server.listen(port)) {
        err << "demo-server: cannot listen on 127.0.0.1:" << parser.value(portOption)
            << " (another one running? try --port 0)\n";
        return 1;
    }

    out << "Making the demo library (audio with ffmpeg/espeak-ng)...\n";
    // Shows the message before the long wait.
    out.flush();
    Demo::DemoLibrary::Options options;
    options.mediaFolder = media.path();
    Demo::DemoLibrary library(server, options);
    QString error;
    if (!library.install(&error)) {
        err << "demo-server: " << error << "\n";
        return 1;
    }

    out << "\nDemo Audiobookshelf server running.\n"
        << "  Server address: " << server.url().toString() << "\n"
        << "  User name:      " << options.username << "\n"
        << "  Password:       " << options.password << "\n"
        << "Sign in with these in Hearthlark (scripts/run). Ctrl-C stops the server.\n";
    out.flush();

    const App::TerminationHandler termination;
    const int status = app.exec();
    out << "Demo server stopped.\n";
    return status;
}
