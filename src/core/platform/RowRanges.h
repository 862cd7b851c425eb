#pragma once
// Per-row passes over large lists spread over the machine's cores: the rows are cut into
// contiguous pieces, one per core, and each piece is worked on its own thread. Lists too
// small to gain from it are worked on the calling thread in one piece.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/LargeTables.h"

// How many pieces ForEachRowRange cuts `count` rows into: 1 below `minimumPerPiece` rows per
// piece, else up to the number of cores (at most 8).
unsigned RowRangePieces(std::size_t count, std::size_t minimumPerPiece = 32768);

// Calls work(begin, end, piece) for piece 0 to pieces - 1 of [0, count), piece k covering
// the rows just before piece k + 1, and returns when every piece is done. Piece 0 runs on
// the calling thread. An exception thrown by a piece is thrown again here once every piece
// has ended.
void ForEachRowRange(std::size_t count,
                     const std::function<void(std::size_t begin, std::size_t end, unsigned piece)>& work,
                     std::size_t minimumPerPiece = 32768);

// Drops the elements of `column` whose flag in `remove` is set, keeping the order of the
// rest (an element past the flags stays).
template <typename T>
void CompactColumn(std::vector<T>& column, const std::vector<char>& remove)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < column.size(); ++in) {
        if (in < remove.size() && remove[in])
            continue;
        if (out != in)
            column[out] = std::move(column[in]);
        ++out;
    }
    column.resize(out);
}

// Puts `column` in the order given, in pieces on the cores: element i becomes the old
// element order[i] (a permutation of the column's places).
template <typename T>
void PermuteColumn(std::vector<T>& column, const std::vector<std::uint32_t>& order)
{
    std::vector<T> out;
    out.reserve(order.size());
    AdviseLargeBlock(out.data(), order.size() * sizeof(T));
    out.resize(order.size());
    ForEachRowRange(order.size(), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i)
            out[i] = std::move(column[order[i]]);
    });
    column = std::move(out);
}
