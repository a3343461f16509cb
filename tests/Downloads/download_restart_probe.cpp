// Starts a download against the server given on the command line, leaves records as a run that
// ended between the stages of a transfer would, and ends abruptly while the transfers run.
// Usage: download_restart_probe <server URL> <token>
#include "DownloadTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

void plant(const QString &id, qint64 reference)
{
    OfflineManager::context().insert(std::make_shared<OfflineAudiobook>(
        id, QStringLiteral("lib"), id, std::nullopt, std::nullopt, QStringList(), QDateTime::currentDateTimeUtc(),
        std::nullopt, 0, std::nullopt, std::nullopt, 10.0, false, false));
    auto track = std::make_shared<OfflineTrack>(id + QLatin1String("_0"), id, 0, QStringLiteral("mp3"), 0, 10,
                                                OfflineTrack::ParentType::audiobook);
    OfflineManager::context().insert(track);
    track->setDownloadReference(reference);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_download_restart"));
    if (argc != 3)
        return 2;
    AudiobookshelfClient::Services services;
    services.printLine = [](const QString &) {};
    AudiobookshelfClient client(QUrl(QString::fromLocal8Bit(argv[1])), QString::fromLocal8Bit(argv[2]), services);
    DownloadManager::Options options;
    options.client = &client;
    DownloadManager::configure(options);

    TestSupport::waitFor(DownloadManager::shared().downloadAudiobook(DownloadTest::bookId));

    // A transfer whose file was set aside but not yet put into place, one whose failure was never
    // handled, and a set-aside file whose record is gone.
    plant(QStringLiteral("held-book"), 900001);
    writeFile(DownloadTest::documentsPath() + QLatin1String("900001"), "held body");
    plant(QStringLiteral("lost-book"), 900002);
    writeFile(DownloadTest::documentsPath() + QLatin1String("900003"), "stale");

    // Ends once both transfers have written part of their bodies.
    const QString temporary = DownloadManager::shared().session().temporaryFolder();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QFileInfoList parts = QDir(temporary).entryInfoList(QDir::Files);
        int started = 0;
        for (const QFileInfo &part : parts)
            started += part.size() > 0 ? 1 : 0;
        if (started == 2) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        QThread::msleep(5);
    }
    return 4;
}
