#include "platform/RowRanges.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

unsigned RowRangePieces(std::size_t count, std::size_t minimumPerPiece)
{
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::size_t byRows = minimumPerPiece == 0 ? count : count / minimumPerPiece;
    return static_cast<unsigned>(std::clamp<std::size_t>(byRows, 1, cores));
}

void ForEachRowRange(std::size_t count,
                     const std::function<void(std::size_t begin, std::size_t end, unsigned piece)>& work,
                     std::size_t minimumPerPiece)
{
    const unsigned pieces = RowRangePieces(count, minimumPerPiece);
    if (pieces == 1) {
        work(0, count, 0);
        return;
    }
    auto begin = [count, pieces](unsigned k) { return count * k / pieces; };
    std::vector<std::exception_ptr> errors(pieces);
    auto run = [&](unsigned k) {
        try {
            work(begin(k), begin(k + 1), k);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(pieces - 1);
    try {
        for (unsigned k = 1; k < pieces; ++k)
            threads.emplace_back(run, k);
    } catch (...) {
        // No thread to be had: the pieces left run here.
        for (unsigned k = static_cast<unsigned>(threads.size()) + 1; k < pieces; ++k)
            run(k);
    }
    run(0);
    for (auto& t : threads)
        t.join();
    for (const auto& e : errors)
        if (e)
            std::rethrow_exception(e);
}
