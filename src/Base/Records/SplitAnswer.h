#pragma once

#include "Base/Records/StrictReader.h"
#include "Platform/Parallel.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

// A listing answer read one list element at a time, so that its parsed form is never held whole:
// at most the envelope and a few elements are. The lists that are values of the root object's
// keys are cut out of the answer, each replaced by a marker ([0], [1], ... in document order), and
// the rest, the envelope, is parsed; a list's elements are parsed as the reader reaches its
// marker, a few at a time, each on its own.
//
// Together the envelope and the elements are all of the answer but the commas between the
// elements, and each is parsed as strictly as a whole answer (UTF-8, nesting: an element lies two
// levels deep), so the answer is well-formed exactly when they all are. Elements that are not
// read are still parsed, by checkUnread(). When any part is not well-formed, cut(), elementsInRuns()
// and checkUnread() throw SplitAnswer::Malformed: the caller then parses the whole answer for the
// failure that answer gives.

namespace ServerRecords::Strict {

class SplitAnswer {
public:
    // Thrown when a part of the answer is not well-formed JSON or is nested too deeply.
    struct Malformed {};

    // The ways of finding the lists, which find the same: byte by byte, or by vector instructions
    // of the processor.
    enum class Scanner { portable, sse2, avx2 };
    // Those this processor has, the fastest last.
    [[nodiscard]] static QList<Scanner> scanners();

    // Cuts the lists out of `json`, which has SIMDJSON_PADDING bytes of room after it and must
    // outlive this, unchanged; by the fastest scanner unless one of scanners() is given. None when
    // the answer cannot be cut: its root is not an object, it has no list at the root, a list is
    // closed by '}' or not at all, or it is larger than the parser reads. Throws Malformed when
    // the envelope is not well-formed.
    [[nodiscard]] static std::optional<SplitAnswer> cut(const QByteArray &json,
                                                        std::optional<Scanner> scanner = std::nullopt);

    SplitAnswer(SplitAnswer &&) noexcept;
    ~SplitAnswer();

    // The envelope's root value, whose lists are markers.
    [[nodiscard]] Value root() const;

    // The number of elements of the list a marker stands for.
    [[nodiscard]] qsizetype size(Value marker) const;

    // Reads the elements of the list `marker` stands for, in runs of consecutive ones (on several
    // threads for a long list), each run on a thread of its own into a `State` of its own, by
    // onElement(state, reader, value), where `reader` is a copy of the caller's with the index on
    // the path. A run stops reading at the first DecodingError it throws but goes on parsing its
    // elements. Returns the states in document order once every run has ended; throws Malformed
    // when any element is not well-formed, else the first DecodingError in document order. Every
    // element is parsed afterwards.
    template <typename State, typename OnElement>
    std::vector<State> elementsInRuns(const Reader &reader, Value marker, OnElement &&onElement);

    // Parses the elements not yet read (after a failure, or of lists the reader passed over).
    void checkUnread();

    // Where the elements lie in the answer, as [begin, end) offsets in document order.
    [[nodiscard]] QList<std::pair<qsizetype, qsizetype>> elementRanges() const;

    class Cutter; // the scanner (SplitAnswer.cpp)

private:
    struct Piece {
        std::uint32_t begin;
        std::uint32_t end;
    };
    struct List {
        qsizetype first = 0; // index of its first element in m_pieces
        qsizetype count = 0;
        qsizetype parsed = 0;
    };
    // How a run ended.
    struct RunEnd {
        bool malformed = false;
        std::optional<DecodingError> failure;
        std::exception_ptr other;
    };
    // The fewest elements a run is given: shorter lists are read in fewer runs.
    static constexpr qsizetype elementsPerRun = 256;

    SplitAnswer() = default;
    [[nodiscard]] size_t listOf(Value marker) const;
    void parse(Piece piece, std::optional<Document> &element) const;

    const char *m_bytes = nullptr;
    std::vector<Piece> m_pieces; // the elements of every list, in document order
    std::vector<List> m_lists;
    std::unique_ptr<Document> m_envelope;
};

template <typename State, typename OnElement>
std::vector<State> SplitAnswer::elementsInRuns(const Reader &reader, Value marker, OnElement &&onElement)
{
    List &list = m_lists[listOf(marker)];
    const qsizetype first = list.parsed;
    const qsizetype count = list.count - first;
    const int runs = Platform::parallelRuns(count, elementsPerRun);
    std::vector<State> states(static_cast<size_t>(runs));
    std::vector<RunEnd> ends(static_cast<size_t>(runs));
    Platform::runInParallel(runs, [&](int run) {
        const qsizetype begin = first + count * run / runs;
        const qsizetype end = first + count * (run + 1) / runs;
        Reader local = reader;
        const size_t depth = local.pathDepth();
        RunEnd &ended = ends[size_t(run)];
        // A few are parsed, then read: the parser and the readers each run warm. Parsed and
        // released on this thread, whose parser they use.
        std::array<std::optional<Document>, Document::elementSlots> batch;
        try {
            for (qsizetype at = begin; at < end;) {
                const qsizetype n = std::min(qsizetype(batch.size()), end - at);
                for (qsizetype i = 0; i < n; ++i)
                    parse(m_pieces[size_t(list.first + at + i)], batch[size_t(i)]);
                for (qsizetype i = 0; i < n; ++i) {
                    if (!ended.failure) {
                        local.pushIndex(at + i);
                        try {
                            onElement(states[size_t(run)], local, batch[size_t(i)]->root());
                        } catch (const DecodingError &error) {
                            ended.failure = error;
                        }
                        local.truncatePath(depth);
                    }
                    batch[size_t(i)].reset();
                }
                at += n;
            }
        } catch (const Malformed &) {
            ended.malformed = true;
        } catch (...) {
            ended.other = std::current_exception();
        }
    });
    list.parsed = list.count;
    for (const RunEnd &ended : ends) {
        if (ended.malformed)
            throw Malformed{};
    }
    for (const RunEnd &ended : ends) {
        if (ended.other)
            std::rethrow_exception(ended.other);
        if (ended.failure)
            throw *ended.failure;
    }
    return states;
}

} // namespace ServerRecords::Strict
