// hearthlark-render-icon SVG SIZE PNG: renders the SVG into a square PNG of SIZE pixels, for the
// icon theme's fixed sizes.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Checks the arguments and the SVG before painting onto a transparent image and saving it; wrong
// usage exits with 64, a failed load or write with 1.
int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fputs("usage: hearthlark-render-icon SVG SIZE PNG\n", stderr);
        return 64;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    // Text that is not a whole number, such as "48px", gives 0 and is refused below.
    const int size = QByteArray(argv[2]).toInt();
    if (!svg.isValid() || size <= 0) {
        std::fprintf(stderr, "hearthlark-render-icon: cannot render %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels, which the drawing may not cover.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    const QString out = QString::fromLocal8Bit(argv[3]);
    // save() does not create missing directories.
    QDir().mkpath(QFileInfo(out).path());
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "hearthlark-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
