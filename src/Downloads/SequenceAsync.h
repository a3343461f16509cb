#pragma once

#include <QCoro/QCoroTask>

#include <QList>

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace Collection {

namespace Detail {

template <typename T>
struct TaskResult;
template <typename T>
struct TaskResult<QCoro::Task<T>> {
    using type = T;
};

} // namespace Detail

// Applies an asynchronous transformation to every element, with at most `limit` transformations
// under way at once (2 when absent; a limit below 1 counts as 1), and returns the results in the
// order of the elements. Elements are started in order; a new one starts only when a running one
// has finished. The transformations run as coroutines on the caller's thread, interleaved at
// their suspension points (the API client and the store belong to that thread).
//
// When a transformation throws, no further element is started, the ones still under way are
// waited for (their results dropped) and the first failure, in completion order, is thrown; no
// partial list is returned.
//
// `transform` takes an element (by const reference) and returns a QCoro::Task<R>.
template <typename Container, typename Transform>
auto parallelMap(const Container &elements, Transform transform, std::optional<int> limit = std::nullopt)
    -> QCoro::Task<QList<typename Detail::TaskResult<
        std::invoke_result_t<Transform &, const typename Container::value_type &>>::type>>
{
    using Element = typename Container::value_type;
    using Result =
        typename Detail::TaskResult<std::invoke_result_t<Transform &, const Element &>>::type;

    // Shared by the workers; it outlives every one of them.
    struct State {
        std::vector<Element> elements;
        Transform transform;
        std::vector<std::optional<Result>> outcomes;
        std::size_t cursor = 0;
        std::exception_ptr failure;
    };

    auto state = std::make_shared<State>(
        State{std::vector<Element>(std::begin(elements), std::end(elements)), std::move(transform), {}, 0, nullptr});
    const std::size_t count = state->elements.size();
    if (count == 0)
        co_return QList<Result>{};
    state->outcomes.resize(count);

    // One worker takes the next element whenever its last one is done.
    auto worker = [](std::shared_ptr<State> s) -> QCoro::Task<void> {
        while (!s->failure && s->cursor < s->elements.size()) {
            const std::size_t offset = s->cursor++;
            try {
                s->outcomes[offset].emplace(co_await s->transform(s->elements[offset]));
            } catch (...) {
                if (!s->failure)
                    s->failure = std::current_exception();
            }
        }
    };

    const std::size_t workers = std::min<std::size_t>(count, std::size_t(std::max(1, limit.value_or(2))));
    std::vector<QCoro::Task<void>> running;
    running.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
        running.push_back(worker(state));
    for (auto &task : running)
        co_await std::move(task);

    if (state->failure)
        std::rethrow_exception(state->failure);
    QList<Result> results;
    results.reserve(qsizetype(count));
    for (auto &outcome : state->outcomes)
        results.append(std::move(*outcome));
    co_return results;
}

} // namespace Collection
