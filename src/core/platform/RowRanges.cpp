#include "platform/RowRanges.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

thread_local bool insideWorker = false;

// Threads kept waiting between passes, so that a pass costs no thread start: a keystroke's
// preview makes several passes. One pass runs at a time; a pass asked for while another
// runs, or from inside one, is worked on its caller's thread alone.
class WorkerPool {
public:
    static WorkerPool& Instance()
    {
        static WorkerPool pool;
        return pool;
    }

    unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

    // Runs run(1) .. run(pieces - 1) on the workers and run(0) here; false when the pool is
    // busy (nothing has run then).
    bool Run(unsigned pieces, const std::function<void(unsigned)>& run)
    {
        std::unique_lock<std::mutex> pass(passLock_, std::try_to_lock);
        // A child made by fork() has none of the threads.
        if (!pass.owns_lock() || insideWorker || pieces - 1 > threads_.size() || getpid() != pid_)
            return false;
        {
            std::lock_guard<std::mutex> lock(lock_);
            job_ = &run;
            nextPiece_ = 1;
            pieces_ = pieces;
            unfinished_ = pieces - 1;
            ++round_;
        }
        wake_.notify_all();
        run(0);
        std::unique_lock<std::mutex> lock(lock_);
        done_.wait(lock, [this] { return unfinished_ == 0; });
        job_ = nullptr;
        return true;
    }

    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

private:
    WorkerPool() : pid_(getpid())
    {
        const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        try {
            for (unsigned k = 1; k < cores; ++k)
                threads_.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer threads than cores: the passes use those there are.
        }
    }

    void Work()
    {
        insideWorker = true;
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (round_ != seen && nextPiece_ < pieces_); });
            if (stopping_)
                return;
            const unsigned piece = nextPiece_++;
            if (nextPiece_ >= pieces_)
                seen = round_;
            const auto* job = job_;
            lock.unlock();
            (*job)(piece);
            lock.lock();
            if (--unfinished_ == 0)
                done_.notify_one();
        }
    }

    const pid_t pid_;
    std::vector<std::thread> threads_;
    std::mutex passLock_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    unsigned nextPiece_ = 0, pieces_ = 0, unfinished_ = 0;
    std::uint64_t round_ = 0;
    bool stopping_ = false;
};

}  // namespace

unsigned RowRangePieces(std::size_t count, std::size_t minimumPerPiece)
{
    const unsigned cores = WorkerPool::Instance().Workers() + 1;
    const std::size_t byRows = minimumPerPiece == 0 ? count : count / minimumPerPiece;
    return static_cast<unsigned>(std::clamp<std::size_t>(byRows, 1, cores));
}

void ForEachRowRange(std::size_t count,
                     const std::function<void(std::size_t begin, std::size_t end, unsigned piece)>& work,
                     std::size_t minimumPerPiece)
{
    const unsigned pieces = RowRangePieces(count, minimumPerPiece);
    auto begin = [count, pieces](unsigned k) { return count * k / pieces; };
    std::vector<std::exception_ptr> errors(pieces);
    const std::function<void(unsigned)> run = [&](unsigned k) {
        try {
            work(begin(k), begin(k + 1), k);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    if (pieces == 1 || !WorkerPool::Instance().Run(pieces, run))
        for (unsigned k = 0; k < pieces; ++k)
            run(k);
    for (const auto& e : errors)
        if (e)
            std::rethrow_exception(e);
}
