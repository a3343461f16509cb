#pragma once

#include <QByteArray>
#include <QString>

// Library answers of any size, built from the recorded items page of a real server (three
// audiobooks): entry i is recorded entry i % 3 with an id of its own and " <i>" after its title.
// The answer ends with room for the parser after it, as the client reads answers.

namespace Bench {

// The id of entry `index` of such an answer.
[[nodiscard]] QString libraryAnswerId(int index);
// An answer of `count` audiobooks built from `<fixturesDir>/items-page.json`.
[[nodiscard]] QByteArray libraryAnswer(const QString &fixturesDir, int count);

} // namespace Bench
