#include "Support/TestSupport.h"

#include <QFile>

namespace TestSupport {

QString fixturePath(const QString &name)
{
    return QStringLiteral(HEARTHLARK_FIXTURES_DIR "/") + name;
}

QByteArray readFixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

} // namespace TestSupport
