/*
 * Builds large JSON answers by stamping text rather than building objects. The recorded page is
 * parsed once per answer; each of its entries becomes compact text with placeholders, and the rest
 * of the page becomes the head. Each output entry then costs one copy and two replacements.
 */
#include "LibraryAnswer.h"

#include "BenchPairs.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace Bench {

namespace {

// The recorded entries as text, with "@ID@" for the id and "@N@" after the title.
QList<QByteArray> entryShapes(const QString &fixturesDir, QByteArray &envelopeHead)
{
    QFile file(fixturesDir + QStringLiteral("/items-page.json"));
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read items-page.json");
    QJsonObject page = QJsonDocument::fromJson(file.readAll()).object();
    QList<QByteArray> shapes;
    for (const QJsonValue &value : page.value(QStringLiteral("results")).toArray()) {
        QJsonObject entry = value.toObject();
        entry.insert(QStringLiteral("id"), QStringLiteral("@ID@"));
        QJsonObject media = entry.value(QStringLiteral("media")).toObject();
        QJsonObject metadata = media.value(QStringLiteral("metadata")).toObject();
        // QJsonObject hands out values, not references, so the changed metadata goes back into
        // media and media back into the entry.
        metadata.insert(QStringLiteral("title"), metadata.value(QStringLiteral("title")).toString() + QStringLiteral(" @N@"));
        media.insert(QStringLiteral("metadata"), metadata);
        entry.insert(QStringLiteral("media"), media);
        shapes.append(QJsonDocument(entry).toJson(QJsonDocument::Compact));
    }
    page.remove(QStringLiteral("results"));
    envelopeHead = QJsonDocument(page).toJson(QJsonDocument::Compact);
    // With the brace gone, {"total":3} becomes {"total":3 and libraryAnswer can append
    // ,"results":[ to it. The leading comma needs at least one other field in the page.
    envelopeHead.chop(1); // the closing brace
    return shapes;
}

} // namespace

QString libraryAnswerId(int index)
{
    // Index 1 gives 00000001-0000-4000-8000-000000001eef. The first group alone keeps ids
    // distinct; the product is widened first so that it cannot overflow int.
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(index, 8, 16, QLatin1Char('0'))
        .arg(qulonglong(index) * 7919, 12, 16, QLatin1Char('0'));
}

QByteArray libraryAnswer(const QString &fixturesDir, int count)
{
    QByteArray head;
    const QList<QByteArray> shapes = entryShapes(fixturesDir, head);
    QByteArray answer;
    answer.reserve(qsizetype(count) * 1200 + head.size() + 64);
    answer += head + ",\"results\":[";
    for (int i = 0; i < count; ++i) {
        // Needs at least one recorded entry, since the remainder is taken by their number.
        QByteArray entry = shapes.at(i % shapes.size());
        entry.replace("@ID@", libraryAnswerId(i).toLatin1()).replace("@N@", QByteArray::number(i));
        if (i > 0)
            answer += ',';
        answer += entry;
    }
    answer += "]}";
    // timeBareParse tells simdjson not to copy the input, so the spare bytes it may read past the
    // end must already be allocated here.
    answer.reserve(answer.size() + 64);
    return answer;
}

} // namespace Bench
