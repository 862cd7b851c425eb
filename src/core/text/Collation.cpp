#include "text/Collation.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The collator, its buffers and the keys of the runs seen so far. The names of one folder
// repeat their words ("海南照片 001.jpg", "海南照片 002.jpg"): a run's key is made once.
struct CollatorState {
    std::unique_ptr<UCollator, CollatorCloser> collator;
    std::vector<UChar> text;
    std::vector<uint8_t> sortKey;
    std::unordered_map<std::string, std::string> known;
    std::string probe;
};

// A bound on the remembered runs, so that a million names all different cost no more
// memory than the list holds already.
constexpr std::size_t kKnownRuns = 65536;

void MakeKey(CollatorState& state, std::string_view run, std::string& key);

void AppendKey(CollatorState& state, std::string_view run, std::string& key)
{
    state.probe.assign(run);
    if (const auto found = state.known.find(state.probe); found != state.known.end()) {
        key += found->second;
        return;
    }
    std::string made;
    MakeKey(state, run, made);
    key += made;
    if (state.known.size() >= kKnownRuns)
        state.known.clear();
    state.known.emplace(state.probe, std::move(made));
}

void MakeKey(CollatorState& state, std::string_view run, std::string& key)
{
    // UTF-8 to UTF-16; a byte that is no part of a character becomes U+FFFD, whose weight
    // sorts it after the letters.
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    state.text.resize(run.size() + 1);
    u_strFromUTF8WithSub(state.text.data(), static_cast<int32_t>(state.text.size()), &length, run.data(),
                         static_cast<int32_t>(run.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        key.append(run);
        return;
    }
    int32_t size = ucol_getSortKey(state.collator.get(), state.text.data(), length, state.sortKey.data(),
                                   static_cast<int32_t>(state.sortKey.size()));
    if (size > static_cast<int32_t>(state.sortKey.size())) {
        state.sortKey.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(state.collator.get(), state.text.data(), length, state.sortKey.data(), size);
    }
    // ICU ends a key with 0x00 and may use 0x01 and 0x02 as separators; the natural key
    // keeps 0x00 and 0x01 for itself. Bytes below 0x03 are written as 0x02 and a second
    // byte, which keeps their order among all bytes and needs no terminator.
    for (int32_t i = 0; i < size; ++i) {
        const uint8_t b = state.sortKey[static_cast<std::size_t>(i)];
        if (b == 0 && i == size - 1)
            break;
        if (b < 0x03) {
            key += '\x02';
            key += static_cast<char>(b + 0x02);
        } else {
            key += static_cast<char>(b);
        }
    }
}


// One collation as several threads use it: the sort builds its keys in pieces, one per
// core. Each thread gets a clone of the collator with buffers and remembered runs of its
// own; the clones live as long as the collation.
class SharedCollation {
public:
    explicit SharedCollation(std::unique_ptr<UCollator, CollatorCloser> collator)
        : collator_(std::move(collator)), id_(nextId_.fetch_add(1) + 1)
    {
    }

    void AppendKey(std::string_view run, std::string& key)
    {
        // The thread's last collation is looked up without a lock; the id, never reused,
        // keeps a later collation at the same address from taking this one's state.
        thread_local std::uint64_t lastId = 0;
        thread_local CollatorState* lastState = nullptr;
        if (lastId != id_) {
            lastState = StateOfThisThread();
            lastId = lastState ? id_ : 0;
        }
        if (!lastState) {
            key.append(run);
            return;
        }
        ::AppendKey(*lastState, run, key);
    }

private:
    CollatorState* StateOfThisThread()
    {
        const std::lock_guard<std::mutex> lock(lock_);
        const auto self = std::this_thread::get_id();
        for (auto& [thread, state] : states_)
            if (thread == self)
                return state.get();
        UErrorCode status = U_ZERO_ERROR;
        auto state = std::make_unique<CollatorState>();
        state->collator.reset(ucol_clone(collator_.get(), &status));
        if (U_FAILURE(status) || !state->collator)
            return nullptr;
        state->sortKey.resize(64);
        states_.emplace_back(self, std::move(state));
        return states_.back().second.get();
    }

    static inline std::atomic<std::uint64_t> nextId_{0};
    const std::unique_ptr<UCollator, CollatorCloser> collator_;
    const std::uint64_t id_;
    std::mutex lock_;
    std::vector<std::pair<std::thread::id, std::unique_ptr<CollatorState>>> states_;
};

}  // namespace

TextCollation LocaleCollation(std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> collator(ucol_open(std::string(locale).c_str(), &status));
    if (U_FAILURE(status) || !collator)
        return {};
    ucol_setStrength(collator.get(), UCOL_PRIMARY);
    auto shared = std::make_shared<SharedCollation>(std::move(collator));
    return [shared](std::string_view run, std::string& key) { shared->AppendKey(run, key); };
}
