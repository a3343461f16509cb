// The fake server of the download benchmark: the item answer and three audio files, on a free
// port of 127.0.0.1, which it prints on its first line. Runs until it is ended.
// Usage: bench_download_server <item JSON file> <item path> <file> <file> <file>
#include "Support/FakeServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    QFile item(QString::fromLocal8Bit(argv[1]));
    if (!item.open(QIODevice::ReadOnly))
        return 3;
    TestSupport::FakeServer server;
    if (!server.listen())
        return 4;
    server.route("GET", QString::fromLocal8Bit(argv[2]), TestSupport::FakeResponse::json(item.readAll()));
    for (int i = 0; i < 3; ++i)
        server.serveFile(QStringLiteral("/bench/track%1").arg(i + 1), QString::fromLocal8Bit(argv[3 + i]),
                         "audio/mpeg");
    std::printf("%d\n", int(server.port()));
    std::fflush(stdout);
    return app.exec();
}
