#pragma once

#include "BenchPairs.h"

#include <QByteArray>

#include <simdjson.h>

namespace Bench {

// The anchor of the benchmarks that read answers: simdjson's bare DOM parse of the answer, in
// seconds, with a parser kept from run to run.
inline double timeBareParse(simdjson::dom::parser &parser, const QByteArray &answer)
{
    simdjson::dom::element root;
    const double start = now();
    if (parser.parse(answer.constData(), size_t(answer.size()), false).get(root))
        fail("simdjson rejected the answer");
    return now() - start;
}

} // namespace Bench
